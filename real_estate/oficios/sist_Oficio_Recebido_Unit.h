#pragma once
// The register of received official letters "Controle de Ofícios Recebidos":
// the paged list of their asset lines, the entry of a letter with its
// "Relação de Bens", deletion, and the import of CNIB order files.
#include <QDialog>
#include <memory>

#include "core/dataset/TClientDataSet.h"

class FieldBinder;
class QFrame;
class QToolButton;
class TDBGrid;
class TImage;
class TPanelButton;
class TTabela;
class Tsist_KernelPQ;

class Tsist_Oficio_Recebido : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Oficio_Recebido(QWidget* parent = nullptr);
  ~Tsist_Oficio_Recebido() override;

  TClientDataSet* ds_oficio;
  TClientDataSet* ds_bens;
  std::unique_ptr<TTabela> Oficio;
  std::unique_ptr<TTabela> Bens;
  FieldBinder* Campos;
  Tsist_KernelPQ* KernelPQ;
  QFrame* pnConsulta;
  QFrame* pnCadastro;
  TPanelButton *btNovo, *btEditar, *btApagar, *btCNIB, *btSalvar, *btCancelar;
  TDBGrid* DBGridBens;
  QToolButton *nbInsert, *nbDelete, *nbEdit, *nbPost, *nbCancel;
  TImage* ImgFechar;

  void btNovoClick();
  void btEditarClick();
  void btApagarClick();
  void btSalvarClick();
  void btCancelarClick();
  void btCNIBClick();
  // Imports the file on a worker thread behind the wait message and shows its text.
  void ImportarCNIB(const QString& fileName);
  void Pesquisar();
  void AtualizarPaineis();
  bool editing() const;
};

void InstallOficioWindows();
