#pragma once
// The named-list editor: a grid over the items of one list, edited in memory
// and written back whole when the user saves.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/kernel/Tipos.h"
#include "core/settings/CadastroItens.h"

class QFrame;
class QToolButton;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

// The editor's width: 90 + the columns' widths, at most the screen width − 100.
int ListEditorWidth(const QList<int>& larguras, int screenWidth);

class Tsist_Configuracoes_Listas : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Configuracoes_Listas(QWidget* parent = nullptr);

  bool Resultado = false;

  TClientDataSet* Table;  // the in-memory sistema_cadastro_itens
  QFrame* PnTitulo;
  TImage* form_ImgClose;
  TDBGrid* DBGrid1;
  QFrame* DBNavigator1;
  QToolButton* nbInsert;
  QToolButton* nbDelete;
  QToolButton* nbEdit;
  QToolButton* nbPost;
  QToolButton* nbCancel;
  TPanelButton* btSalvar;
  TPanelButton* btCancelar;

  void LoadRows(const QList<TParams>& rows);
  QList<TParams> Rows() const;
  // Titles, pick lists and widths; a column shows only when it has a width.
  void SetupColumns(const QStringList& titulos, const QList<int>& larguras, const QList<TTipos>& tipos);

  void btSalvarClick();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void commitEditor();
  void revertEditor();
};

// Edits list `indice`; true when the user saved and the list was rewritten.
// A failing save is rolled back, the stored list stays whole, and the error
// passes to the caller.
bool EditCadastroItens(const QString& indice, const QStringList& titulos, const QList<int>& larguras);
bool EditCadastroItens(const QString& indice, const QStringList& titulos, const QList<int>& larguras,
                       const QList<TTipos>& tipos);
