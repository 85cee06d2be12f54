// The protest windows share one frameless dialog with its title panel: each
// still closes, through its real modal loop, by Escape sent to the control
// that has the focus and by a click on its close image, and keeps the object
// names of its title panel.
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "FocusKeys.h"
#include "core/LoginFixture.h"
#include "core/frame/ModuleForms.h"
#include "core/ui/DialogScript.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/deadline_after/Protesto_Protestar_Unit.h"
#include "protest/register/Protesto_Unit.h"
#include "protest/worklist/ConfirmationWindow.h"
#include "protest_exchange/Protesto_Remessas_Unit.h"
#include "protest_exchange/distribution/Distribuicao_Eletronica_Unit.h"
#include "protest_exchange/electronic/Protesto_Eletronico2_Unit.h"

using Factory = std::function<QDialog*()>;
// Rows hold a function that makes the window, not the window itself, so each dialog is created
// only when its row runs.
Q_DECLARE_METATYPE(Factory)

namespace {
// The name is looked up when the factory is called, after initTestCase has installed the windows.
// Only the pointer is captured, so className must outlive the row; string literals do.
Factory registered(const char* className) {
  return [className] { return ModuleForms::createDialog(QString::fromLatin1(className)); };
}
}  // namespace

class TestProtestoJanelasFechar : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Declared after dir_, so it is destroyed before the directory it was made with.
  std::unique_ptr<Tsist_DModule> dm_;

  // Rows shared by both tests. It stands outside the private slots, so Qt Test does not run it as
  // a test. Captions are compared exactly, including their leading spaces.
  void windows() {
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("closeImage");
    QTest::addColumn<QString>("caption");
    QTest::newRow("administrative") << registered("TProtesto_Administrativo") << "Image4"
                                    << "    Protesto de Títulos - Administrativo";
    QTest::newRow("certificates") << registered("TProtesto_Certidoes") << "Image4"
                                  << "    Controle de Certidões de Protesto";
    QTest::newRow("notification") << registered("TProtesto_Notificar") << "form_ImgClose"
                                  << "    Protesto de Títulos - Controle de Título a Ser Notificado";
    QTest::newRow("notification remittance") << registered("TProtesto_Notificar_Remessa") << "form_ImgClose"
                                             << "    Controle de Título a Ser Notificad o";
    QTest::newRow("deadline") << registered("TProtesto_NoPrazo") << "Image1"
                              << "    Controle de Título Dentro do Prazo";
    QTest::newRow("protest") << registered("TProtesto_Protestar") << "Image4"
                             << "    Protesto / Devolução";
    // Made directly rather than by class name, as is the confirmation window below, which takes
    // its caption as an argument.
    QTest::newRow("irregularity") << Factory([] { return new TProtesto_Protestar_Devolver(); }) << "form_ImgClose"
                                  << "    Devolução por Irregularidade";
    QTest::newRow("confirmation") << Factory([] {
      return new TProtestoConfirmacao(QStringLiteral("Protesto_Teste"), QStringLiteral("    Teste"),
                                      QStringLiteral("Confirmar"));
    }) << "Image4"
                                  << "    Teste";
    QTest::newRow("transfers") << registered("TProtesto_Repassar") << "Image4"
                               << "    Controle de Repasse de Valores ao Apresentante";
    QTest::newRow("transfer batches") << registered("TProtesto_RepassarControle") << "Image4"
                                      << "    Controle de Repasse de Valores ao Apresentante Gerados";
    QTest::newRow("bureau remittances") << registered("TProtesto_Serasa") << "form_ImgClose"
                                        << "    Controle de Remessas  - SERASA / BOA VISTA";
    QTest::newRow("electronic") << registered("TProtesto_Eletronico2") << "form_ImgClose"
                                << "    Módulo de Protesto Eletrônico";
    QTest::newRow("electronic distribution") << registered("TDistribuicao_Eletronica") << "Image4"
                                             << "    Módulo de Distribuição Eletrônica";
  }

  // Shows the window through its modal loop, runs `act` inside it and tells
  // whether the window had closed when `act` returned.
  bool closesBy(QDialog* d, const std::function<void(QDialog&)>& act) {
    bool closed = false;
    // Queued before the loop starts, because ShowModalDimmed does not return until the window is
    // done. Capturing by reference works since the action runs while this function is still
    // waiting.
    DialogScript::push([&](QDialog& shown) {
      act(shown);
      // Read straight after the action, so a window that closes only later, by some other means,
      // does not count.
      closed = !shown.isVisible();
    });
    const int r = ShowModalDimmed(d);
    // Rejected is required too: closing by Escape or by the image must cancel, never confirm.
    return closed && r == QDialog::Rejected;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    dm_->UsuarioNick = QStringLiteral("ANA");
    InstallDialogKit();
    InstallProtestWindows();
    InstallProtestExchangeWindows();
    InstallElectronicProtestWindows();
    InstallDistribuicaoEletronica();
  }
  void cleanupTestCase() {
    // The module is released before the schema is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  // Qt Test calls this before each data row, so every window starts with a fresh script and a real
  // modal loop.
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void escapeFromTheFocusedControlClosesTheWindow_data() { windows(); }
  void escapeFromTheFocusedControlClosesTheWindow() {
    QFETCH(Factory, make);
    // The test owns the window, so closing it must not delete it.
    std::unique_ptr<QDialog> d(make());
    QVERIFY(d);
    QVERIFY(d->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(closesBy(d.get(), [](QDialog& shown) {
      // Asked inside the loop, because the focus is settled only once the window is shown.
      QWidget* f = FocusKeys::focused();
      // A widget is not its own ancestor, so focus on the dialog itself needs the separate
      // comparison.
      QVERIFY(f && (f == &shown || shown.isAncestorOf(f)));
      // The key goes to the focused control, not to the dialog, so a control that swallowed Escape
      // would fail the row.
      QTest::keyClick(f, Qt::Key_Escape);
    }));
  }

  void theCloseImageClosesTheWindow_data() { windows(); }
  void theCloseImageClosesTheWindow() {
    QFETCH(Factory, make);
    QFETCH(QString, closeImage);
    QFETCH(QString, caption);
    std::unique_ptr<QDialog> d(make());
    auto* title = d->findChild<QFrame*>(QStringLiteral("PnTitulo"));
    QVERIFY(title);
    QCOMPARE(title->maximumHeight(), 35);
    QCOMPARE(title->findChild<QLabel*>()->text(), caption);
    // Searched within the title panel only, so an image of the same name elsewhere in the window
    // is not taken for it. The name differs between windows, hence the column.
    auto* close = title->findChild<TImage*>(closeImage);
    QVERIFY2(close, qPrintable(closeImage));
    QVERIFY(closesBy(d.get(), [&](QDialog&) { QTest::mouseClick(close, Qt::LeftButton); }));
  }
};

// Widgets, focus and key events need an application object, which this macro creates.
QTEST_MAIN(TestProtestoJanelasFechar)
#include "tst_ProtestoJanelasFechar.moc"
