#pragma once
// The eDUT panel of the RTD window: the transfer number with its import
// button, the import of every waiting transfer, the transfer's status in the
// eDUT system and the summary. The RTD window hosts it and takes the rows
// the import hands over into its registration batch.
#include <QList>
#include <QWidget>
#include <functional>

#include "registries/edut/EdutImport.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TRTD_eDUT_Painel : public QWidget {
  Q_OBJECT
 public:
  explicit TRTD_eDUT_Painel(QWidget* parent = nullptr);

  QLineEdit* DBTCECAF;
  QPushButton* DE_BTCECAF;
  QPushButton* DE_BTBX_PROTOCOLOS;
  QComboBox* DBTCECAF_STATUS;
  QPlainTextEdit* DE_DBTRESUMO;
  QPlainTextEdit* DBTCECAF_DADOS;  // hidden: the transfer's data text

  // The host's current place (the number label, book and first page).
  std::function<RtdPosicao()> Posicao;
  // The rows of the import for the host's batch (the first fills the current
  // registration); the typed import hands one row.
  std::function<void(const QList<EdutRegistro>&)> Preencher;
  // The host gives up its new registration (transfers still to send).
  std::function<void()> Cancelar;
  // Whether the host takes an import from this button now (null: always).
  std::function<bool(QObject* sender)> Permitir;
  // The seal pickers the import uses.
  EdutImport::Seams Seams;

  // Both buttons: DE_BTCECAF imports the typed transfer, DE_BTBX_PROTOCOLOS
  // every waiting one. An import already running is not started again.
  void DE_BTBX_PROTOCOLOSClick(QObject* sender);
  bool importando() const { return running_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool running_ = false;
};
