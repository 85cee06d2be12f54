#pragma once
// The client register form: one version of a client, viewed or edited;
// every save makes a new version.
#include "clients/record/uSistClienteVersao.h"

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTableWidget;
class QTabWidget;
class TImage;
class TPanelButton;

// What the form shows for the client's values. Line breaks are "\r".
struct TSistClienteCadastroTextos {
    QString nacionalidade;
    QString estadoCivil;
    QString profissao;
    QString endereco;
    QString telefone;
};
// masculino: the masculine words (the gender list's first item is selected).
TSistClienteCadastroTextos SistClienteCadastroTextos(const TSistClienteDados& dados, bool masculino);

class TSistClienteCadastro : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TSistClienteCadastro(QWidget* parent = nullptr);

    // Opens version Id (0: a new client, in edit mode) modally. True only
    // after a save; Id is then the new version.
    static bool CRUD(qint32& Id);

    // Loads version Id into the form (view mode; edit mode for 0).
    void Carregar(qint32 Id);
    void SetEditMode(bool edit);
    bool EditMode() const;
    const TSistClienteDados& Dados() const { return dados_; }
    qint32 FId = 0;

    QFrame* PnTitulo = nullptr;
    TImage* btClose = nullptr;
    QTabWidget* PageControl = nullptr;
    QFrame* PnDados = nullptr;
    QLineEdit* edCpfCnpj = nullptr;
    QLineEdit* edNomeCompleto = nullptr;
    QComboBox* edGenero = nullptr;
    QLabel* lbNacionalidade = nullptr;
    QLabel* lbEstadoCivil = nullptr;
    QLabel* lbProfissao = nullptr;
    QLabel* lbEndereco = nullptr;
    QLabel* lbTelefone = nullptr;
    QLineEdit* edEmail = nullptr;
    QListWidget* lbFiliacao = nullptr;
    QMenu* pmFiliacao = nullptr;
    QAction* miAdicionar = nullptr;
    QAction* miAlterar = nullptr;
    QAction* miApagar = nullptr;
    QAction* miCancelar = nullptr;
    QTableWidget* gridHistorico = nullptr;
    TPanelButton* btEditar = nullptr;
    TPanelButton* btFechar = nullptr;
    TPanelButton* btSalvar = nullptr;
    TPanelButton* btCancelar = nullptr;

public slots:
    void btEditarClick();
    void btSalvarClick();
    void btCloseClick();
    void reject() override;
    void NacionalidadeClick();
    void EstadoCivilClick();
    void ProfissaoClick();
    void EnderecoClick();
    void TelefoneClick();
    void AdicionarClick();
    void AlterarClick();
    void ApagarClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Atualizar();
    void CpfCnpjChange(const QString& text);

    TSistClienteDados dados_;
    QList<TSistClienteVersaoLinha> tabela_;
    bool FUpdate = false;
};
