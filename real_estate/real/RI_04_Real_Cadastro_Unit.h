#pragma once
// TRI_04_Real_Cadastro, "Indicador Real - Registro de Imóveis": the property
// record, opened new, for editing, as a split or as a relation of a record.
#include <QDialog>
#include <QLineEdit>

#include "real_estate/real/RealCadastro.h"

class QComboBox;
class QLabel;
class QToolButton;
class TImage;
class TPanelButton;

// A numeric field entered like a cash register (digits and backspace only).
class TRI_04_Real_CampoNumerico : public QLineEdit {
  Q_OBJECT
 public:
  TRI_04_Real_CampoNumerico(const QString& name, int decimais, const QString& sufixo, QWidget* parent);
  int decimais() const { return decimais_; }
  const QString& sufixo() const { return sufixo_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  int decimais_;
  QString sufixo_;
};

class TRI_04_Real_Cadastro : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_04_Real_Cadastro(QWidget* parent = nullptr);

  // Each true when the window closed by a successful save; Id is left as it was.
  static bool CRUD(int& Id);
  static bool DESMEMBRAR(int& Id);
  static bool RELACIONAR(int& Id);

  // Preparing the window.
  void Novo();
  void Carregar(int id);
  void Mostrar(const RealRegistro& r);
  RealRegistro Registro() const;
  bool Salvar();
  void EscolherLogradouro(bool lateral);

  QLabel* lbFicha = nullptr;
  QLineEdit* edTitulo = nullptr;
  QComboBox* cbSituacao = nullptr;
  QComboBox* cbZona = nullptr;
  QLineEdit* edMatricula = nullptr;
  QComboBox* cbLocalizacao = nullptr;
  QLineEdit* edCartografia = nullptr;
  QLineEdit* edCadMunicipal = nullptr;
  QLineEdit* edCCIR = nullptr;
  QLineEdit* edNIRF = nullptr;
  QComboBox* cbTipo = nullptr;
  QLineEdit* edLogradouro = nullptr;
  QToolButton* btLogradouro = nullptr;
  QComboBox* cbLado = nullptr;
  QLineEdit* edNumero = nullptr;
  TRI_04_Real_CampoNumerico* edTestada = nullptr;
  QComboBox* cbCompTipo = nullptr;
  QLineEdit* edCompDescricao = nullptr;
  QLineEdit* edCompUnidade = nullptr;
  QLineEdit* edCompGaragens = nullptr;
  TRI_04_Real_CampoNumerico* edDistancia = nullptr;
  QLineEdit* edPosLogradouro = nullptr;
  QToolButton* btPosLogradouro = nullptr;
  QComboBox* cbSentido = nullptr;
  QComboBox* cbLoteamento = nullptr;
  QLineEdit* edQuadra = nullptr;
  QLineEdit* edLote = nullptr;
  TRI_04_Real_CampoNumerico* edAreaTerreno = nullptr;
  TRI_04_Real_CampoNumerico* edAreaConstruida = nullptr;
  TRI_04_Real_CampoNumerico* edAreaPrivativa = nullptr;
  TRI_04_Real_CampoNumerico* edAreaComum = nullptr;
  TRI_04_Real_CampoNumerico* edFracao = nullptr;
  TPanelButton* btSalvar = nullptr;
  TPanelButton* btCancelar = nullptr;
  TImage* form_ImgClose = nullptr;

  int RealId = 0;
  int OrigemId = 0;
  int Ficha = 0;
  int LogradouroId = 0;
  int PosLogradouroId = 0;
  // Opened by RELACIONAR: the save keeps the source's indicator.
  bool Relacao = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void mostrarFicha();
  void mostrarLogradouros();
};
