#pragma once
// The frame of the record windows: on the left the button column (the record
// bar under "Botões de Controle", the window's own options under "Outras
// Opções"), on the right the search page over the record page.
#include <QString>
#include <initializer_list>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class Tsist_KernelBT;

namespace RecordFrame {
struct Frame {
  QFrame* buttons = nullptr;  // pnBotoes
  QVBoxLayout* column = nullptr;
  Tsist_KernelBT* bar = nullptr;
  QWidget* right = nullptr;
  QVBoxLayout* stack = nullptr;
  QFrame* consulta = nullptr;  // pnConsulta: the caller puts its search in `consultaLayout`
  QVBoxLayout* consultaLayout = nullptr;
};

// A bold title of the button column or of the record page.
QLabel* Heading(const QString& text, QWidget* parent);
// An option of the column: its picture (the icon table's, by the option's
// name, else an arrow) and its bold caption, whose label `label` receives.
QFrame* OptionButton(const char* name, const QString& caption, QWidget* parent, QLabel** label = nullptr);

// Lays both sides out on `form`, the column up to "Outras Opções".
Frame Build(QWidget* form);
// Puts the options under "Outras Opções", clicking through the bar, and closes the column.
void AddOptions(Frame& f, std::initializer_list<QFrame*> options);
// The record page under the search page: a scroll area named pnCadastro holding `page`.
QScrollArea* AddRecordPage(Frame& f, QWidget* page);
}  // namespace RecordFrame
