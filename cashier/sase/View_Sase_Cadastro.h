#pragma once
// The SASE act editor: one labelled field per property the act's class
// carries, on the responsive grid, docked at the right of the screen.
#include <QDialog>
#include <QHash>
#include <memory>

#include "cashier/sase/Model_Caixa_Sase_Ato.h"

class QLabel;
class QPushButton;
class TGSVCLContainer;
class TGSVCLRow;
class TsLabelledFrame;
class TSaseCadastro;

class ISaseCadastro {
 public:
  virtual ~ISaseCadastro() = default;
  // Edits Ato in place; Change tells whether a valid save ended the editing.
  virtual void Show(IModelSaseAtoPtr& Ato, bool& Change) = 0;
  virtual void Show(IModelSaseAtoPtr& Ato) = 0;
};
using ISaseCadastroPtr = std::shared_ptr<ISaseCadastro>;

class TfrmSaseCadastro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSaseCadastro(TSaseCadastro* owner);
  bool Resultado = false;
  TGSVCLContainer* GSVCLContainer1;
  QList<TGSVCLRow*> Rows;  // GSVCLRow1 to GSVCLRow6
  QLabel* lbAtendimento;
  QPushButton* Button1;  // "Salvar"
  QPushButton* Button2;  // "Cancelar"
  // The field of each property that has one.
  QHash<int, TsLabelledFrame*> Fields;
  QHash<int, QWidget*> Columns;

 private:
  TSaseCadastro* owner_;
};

class TSaseCadastro : public ISaseCadastro {
 public:
  TSaseCadastro();
  ~TSaseCadastro() override;
  static ISaseCadastroPtr GetInstance();
  void Show(IModelSaseAtoPtr& Ato, bool& Change) override;
  void Show(IModelSaseAtoPtr& Ato) override;
  // Writes the fields back into the act and validates it (the dialog lists the errors).
  bool Salvar();
  TfrmSaseCadastro* Form() const { return FForm; }

 private:
  void Fill();
  TfrmSaseCadastro* FForm;
  IModelSaseAtoPtr FAto;
};
