#pragma once
// The head the registry's search dialogs share: the frameless title, a bold
// heading and the search line with its "Pesquisar" button.
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class TImage;
class TPanelButton;

struct SearchDialogHead {
  QVBoxLayout* body = nullptr;  // where the dialog puts the rest
  QLabel* titulo = nullptr;
  QLineEdit* busca = nullptr;
  TPanelButton* buscar = nullptr;
};

SearchDialogHead BuildSearchDialogHead(QDialog* dialog, const QString& objectName, int width, int height,
                                       const QString& caption, const QString& heading, TImage** closeImage);
