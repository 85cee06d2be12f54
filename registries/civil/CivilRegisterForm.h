#pragma once
// The shared window of the civil books (births, deaths): the paged list and
// the record area on the record editor, the record button bar, the two print
// buttons, the numbering of a new record and the keys of the record area.
#include <QList>
#include <QStringList>
#include <memory>

#include "core/dataset/TClientDataSet.h"
#include "core/frame/ModuleForms.h"
#include "registries/civil/CivilBook.h"

class FieldBinder;
class QComboBox;
class QFrame;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class TTabela;
class Tsist_KernelBT;
class Tsist_KernelPQ;

namespace CivilForm {
enum class Kind { Line, Mask, Choice, Suggest, Memo, Check, Hidden };
struct Field {
  const char* name;
  FieldType type;
  const char16_t* label;  // list title
  const char16_t* caption;  // caption in the record area
  const char16_t* group;
  Kind kind = Kind::Line;
  const char* mask = "";
  QStringList choices = {};
  bool search = true;
};
// The message of a Novo refused for want of "CNJ/Acervo" lines.
QString acervoMissingText();
// The lines of a list setting, blanks dropped.
QStringList settingLines(const QString& value);
}  // namespace CivilForm

class TCivilRegisterForm : public TModuleForm {
  Q_OBJECT
 public:
  struct Setup {
    QString className, componentName, caption, table;
    QList<CivilForm::Field> fields;
    int certidao = 0, livro = 0;
    QString suggestField;  // the place box with the ten most frequent values
  };
  explicit TCivilRegisterForm(Setup setup, QWidget* parent = nullptr);
  ~TCivilRegisterForm() override;

  TClientDataSet* Tabela;
  std::unique_ptr<TTabela> Cadastro;
  Tsist_KernelBT* KernelBT;
  Tsist_KernelPQ* KernelPQ;
  FieldBinder* Campos;
  QFrame* pnConsulta;
  QScrollArea* pnCadastro;
  QFrame* btImprimirCertidao;
  QFrame* btImprimirLivro;

  void Novo();
  void Editar();
  void Salvar();
  void Cancelar();
  void Visualizar();
  void Voltar();
  void Imprimir();
  void ImprimirCertidao();
  void ImprimirLivro();
  void AtualizarPaineis();
  bool editing() const;
  // The proposal shown by the last Novo.
  CivilBook::Position proposta() const { return proposta_; }
  QWidget* campo(const QString& field) const;
  const QStringList& sugestoes() const { return sugestoes_; }

 protected:
  // The window's own defaults of a new record, after the shared ones.
  virtual void defaults() {}
  void setValue(const QString& field, const QVariant& v);
  QString text(const QString& field) const;
  QStringList acervo_;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildRecordArea();
  void loadSuggestions();
  void printReport(int id);
  Setup setup_;
  QStringList sugestoes_;
  CivilBook::Position proposta_;
};
