#pragma once
// The client search: by the exact document or the beginning of the name, one
// row per client with its latest matching version.
#include <QDialog>
#include <QList>
#include <functional>

class DbConnection;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class TImage;
class TPanelButton;

struct TSistClienteBuscaLinha {
    qint32 id = 0;  // version id
    QString cpfCnpj;
    QString nomeCompleto;
};

namespace SistClienteBusca {
// The name pattern: the text followed by "%", or the text alone when it
// already holds a "%".
QString Padrao(const QString& T);
// The search statement. Each half of the condition reads its own index (the
// document, the name prefix) and the halves are joined before grouping, so
// a large register is never scanned whole.
QString Sql(const QString& T, const std::function<QString(const QString&)>& quote);
QList<TSistClienteBuscaLinha> Buscar(DbConnection& db, const QString& T);
}  // namespace SistClienteBusca

class TSistClienteBusca : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TSistClienteBusca(QWidget* parent = nullptr);

    // True when a client was chosen (double click); id is then its version.
    static bool Get(qint32& id);

    const QList<TSistClienteBuscaLinha>& Resultado() const { return linhas_; }
    // The version id of the current row, 0 when the list is empty.
    qint32 IdAtual() const;

    QFrame* PnTitulo = nullptr;
    TImage* btClose = nullptr;
    QLabel* lbTitulo = nullptr;
    QLineEdit* edBusca = nullptr;
    TPanelButton* btBuscar = nullptr;
    QListWidget* lista = nullptr;
    TPanelButton* btCadastrar = nullptr;
    TPanelButton* btVisualizar = nullptr;

public slots:
    void btBuscarClick();
    void btCadastrarClick();
    void btVisualizarClick();
    void btCloseClick();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AtualizarBotoes();
    QList<TSistClienteBuscaLinha> linhas_;
};
