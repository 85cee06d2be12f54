// The address dialog: its lists, keys, results and what it hands back.
#include "clients/address/CepEdit.h"
#include "clients/address/uSistClienteCadastroEndereco.h"
#include "core/ui/Panels.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest>

using Dialog = TSistClienteCadastroEndereco;

// Drives the address dialog with synthetic key and mouse events and reads the outcome from its
// widgets, its visibility and its result code. Each test builds its own dialog on the stack, so no
// state passes from one to the next; slots ending in _data supply the rows for the slot of the
// same name. Events go straight to a chosen widget, so a dialog is shown first only where focus,
// position or closing matters. The modal tests must queue their input on a timer beforehand,
// because the call that displays the dialog blocks until it ends.
class TestSistClienteCadastroEndereco : public QObject {
    Q_OBJECT

private:
    // Needed before a test reads the focus widget, since Qt reports one only while a window of the
    // program is active. A failed QVERIFY here records the failure and returns from this helper,
    // not from the calling test.
    static void showActive(Dialog& d)
    {
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
    }

    // Types any text, accents included, as key presses carrying that text.
    static void typeText(QWidget* w, const QString& text)
    {
        // The key code is 0 and the character travels only in the event's text, so "ã" needs no
        // key of its own. sendEvent delivers at once, so the field holds the whole text when the
        // helper returns.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }

    // Ends a modal display that the keys under test failed to end.
    static void stopIfStillOpen(Dialog& d)
    {
        // Ending with -1 lets the modal call return, so keys that failed to close the dialog show
        // up as a wrong result instead of a test that hangs.
        if (d.isVisible())
            d.done(-1);
    }

    // Presses and releases at the centre of the widget, so it works for panels of different sizes.
    static void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(w, button, Qt::NoModifier, w->rect().center());
    }

private slots:
    // Other code finds these widgets by object name, so a renamed one fails here with its name in
    // the message.
    void namedComponentsAndCaptions()
    {
        Dialog d;
        for (const char* name : {"edCEP", "edLogradouro", "edNumero", "edComplemento", "edBairro",
                                 "edEstado", "edCidade", "PnTitulo", "btClose", "btConfirmar",
                                 "btCancelar"})
            QVERIFY2(d.findChild<QWidget*>(QLatin1String(name)), name);
        // The three leading spaces are part of the caption and are compared too.
        QCOMPARE(TitleCaption(d.PnTitulo), QStringLiteral("   Endereço"));
        // The number reads as 0xRRGGBB, so the red part is 0x34, the green 0x47 and the blue 0x4B.
        QCOMPARE(PanelColor(d.PnTitulo), QColor(0x34474B));
        QCOMPARE(d.btClose->size(), QSize(37, 35));
        // findChild with QLabel matches both name and type; a button turned into another kind of
        // widget would give a null pointer here.
        QCOMPARE(d.findChild<QLabel*>("btConfirmar")->text(), QStringLiteral("Confirmar"));
        QCOMPARE(d.findChild<QLabel*>("btCancelar")->text(), QStringLiteral("Cancelar"));
        QCOMPARE(d.size(), QSize(553, 474));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        for (const char* caption : {"CEP", "Logradouro", "Número", "Complemento", "Bairro",
                                    "Estado", "Cidade"}) {
            // The caption labels are searched by text, not by name. The captions are UTF-8 bytes,
            // so fromUtf8 is needed for "Número" to match.
            bool found = false;
            for (QLabel* l : d.findChildren<QLabel*>())
                found = found || l->text() == QString::fromUtf8(caption);
            QVERIFY2(found, caption);
        }
    }

    // The municipality list is already filled by the time the constructor returns, with no call to
    // edEstadoChange.
    void freshDialogShowsCearaAndItsMunicipalities()
    {
        Dialog d;
        // Indexes run from 0 to 27. The last entry carries code 0 for an unspecified state, while
        // the others checked here carry their state code as item data.
        QCOMPARE(d.edEstado->count(), 28);
        QCOMPARE(d.edEstado->itemText(0), QStringLiteral("ACRE"));
        QCOMPARE(d.edEstado->itemData(0).toInt(), 12);
        QCOMPARE(d.edEstado->itemText(27), QStringLiteral("NÃO ESPECIFICADO"));
        QCOMPARE(d.edEstado->itemData(27).toInt(), 0);
        QCOMPARE(d.edEstado->currentIndex(), 5);
        QCOMPARE(d.edEstado->currentText(), QStringLiteral("CEARÁ"));
        QCOMPARE(d.edEstado->currentData().toInt(), 23);

        QCOMPARE(d.edCidade->count(), 184);
        QCOMPARE(d.edCidade->currentIndex(), 0);
        QCOMPARE(d.edCidade->currentText(), QStringLiteral("ABAIARA"));
        // findData searches the codes, not the names, and returns -1 when there is no match, so
        // the index is checked before its text is read. The municipality code 2304400 starts with
        // 23, the code of CEARÁ.
        const int fortaleza = d.edCidade->findData(2304400);
        QVERIFY(fortaleza >= 0);
        QCOMPARE(d.edCidade->itemText(fortaleza), QStringLiteral("FORTALEZA"));
    }

    // The keys start from CEARÁ at index 5: Down goes to index 6, End to index 27 and Home to
    // index 0. The unspecified state has no municipalities, so its row expects an empty text and
    // code 0.
    void choosingAStateRefillsTheMunicipalities_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("firstCode");
        QTest::newRow("Federal District") << int(Qt::Key_Down) << "DISTRITO FEDERAL" << 1
                                          << "BRASÍLIA" << 5300108;
        QTest::newRow("unspecified") << int(Qt::Key_End) << "NÃO ESPECIFICADO" << 0 << ""
                                     << 0;
        QTest::newRow("Acre") << int(Qt::Key_Home) << "ACRE" << 22 << "ACRELÂNDIA" << 1200013;
    }

    void choosingAStateRefillsTheMunicipalities()
    {
        QFETCH(int, key);
        QFETCH(QString, estado);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(int, firstCode);
        Dialog d;
        // A key press counts as the user's choice, so the municipalities are refilled without a
        // further call.
        QTest::keyClick(d.edEstado, Qt::Key(key));
        QCOMPARE(d.edEstado->currentText(), estado);
        QCOMPARE(d.edCidade->count(), count);
        // A refilled list selects its first entry; an empty one has no current index, which Qt
        // reports as -1. The current data is then invalid and converts to 0.
        QCOMPARE(d.edCidade->currentIndex(), count ? 0 : -1);
        QCOMPARE(d.edCidade->currentText(), first);
        QCOMPARE(d.edCidade->currentData().toInt(), firstCode);
    }

    // Selecting a state from code leaves the old municipalities in place: after choosing 35 the
    // list still has the 184 of CEARÁ. Only edEstadoChange brings in the 645 of the new state, so
    // a caller must set the state, call it, and then set the municipality.
    void selectingAStateInCodeWaitsForTheCaller()
    {
        Dialog d;
        d.edEstado->setCurrentIndex(d.edEstado->findData(35));
        QCOMPARE(d.edCidade->count(), 184);
        d.edEstadoChange();
        QCOMPARE(d.edCidade->count(), 645);
        // This lookup must follow the refill, because the list of the previous state does not
        // contain 3515004 and findData would give -1.
        d.edCidade->setCurrentIndex(d.edCidade->findData(3515004));
        QCOMPARE(d.edCidade->currentText(), QStringLiteral("EMBU"));
    }

    void textFieldsTakeUpperCase_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("street") << "edLogradouro";
        QTest::newRow("number") << "edNumero";
        QTest::newRow("complement") << "edComplemento";
        QTest::newRow("district") << "edBairro";
    }

    // Text is put in upper case both when typed and when set from code, accented letters included.
    // Digits, spaces and the comma pass through unchanged.
    void textFieldsTakeUpperCase()
    {
        QFETCH(QString, field);
        Dialog d;
        auto* e = d.findChild<QLineEdit*>(field);
        QVERIFY(e);
        typeText(e, QStringLiteral("rua são joão, 12b"));
        QCOMPARE(e->text(), QStringLiteral("RUA SÃO JOÃO, 12B"));
        e->setText(QStringLiteral("praça da sé"));
        QCOMPARE(e->text(), QStringLiteral("PRAÇA DA SÉ"));
    }

    // The hyphen is shown even in an empty field, so text() gives "-" while Text() gives an empty
    // string; use Text() to tell whether a CEP was entered. A ninth digit is dropped, and a
    // refused letter takes up no position: "6a0b115170" still ends as 60115-170.
    void cepShowsTheHyphenAndReadsBackDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("digits");
        QTest::newRow("complete") << "60115170" << "60115-170" << "60115170";
        QTest::newRow("incomplete") << "6011" << "6011-" << "6011";
        QTest::newRow("too long") << "601151709" << "60115-170" << "60115170";
        QTest::newRow("letters refused") << "6a0b115170" << "60115-170" << "60115170";
        QTest::newRow("empty") << "" << "-" << "";
    }

    void cepShowsTheHyphenAndReadsBackDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, digits);
        Dialog d;
        typeText(d.edCEP, typed);
        QCOMPARE(d.edCEP->text(), shown);
        QCOMPARE(d.edCEP->Text(), digits);
    }

    // Stored values may come with or without punctuation: "60.115-170" and "60115170" must both
    // read back as the same eight digits. A short value stays short and is not padded.
    void storedCepIsShownMasked_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("digits");
        QTest::newRow("digits") << "60115170" << "60115170";
        QTest::newRow("with hyphen") << "60115-170" << "60115170";
        QTest::newRow("with dot") << "60.115-170" << "60115170";
        QTest::newRow("short") << "601" << "601";
        QTest::newRow("empty") << "" << "";
    }

    void storedCepIsShownMasked()
    {
        QFETCH(QString, stored);
        QFETCH(QString, digits);
        Dialog d;
        d.edCEP->SetText(stored);
        QCOMPARE(d.edCEP->Text(), digits);
        // CepDigits must agree with what the field reads back, so a stored CEP can be reduced to
        // digits without a dialog.
        QCOMPARE(CepDigits(stored), digits);
    }

    void enterMovesOnAndConfirmsInTheMunicipalityList()
    {
        Dialog d;
        showActive(d);
        d.edCEP->setFocus();
        // The order of this list is the order in which Return must move the focus.
        const QList<QWidget*> chain{d.edCEP,         d.edLogradouro, d.edNumero, d.edComplemento,
                                    d.edBairro,      d.edEstado,     d.edCidade};
        // The loop stops one short of the end, so the last Return is sent to edEstado and lands in
        // edCidade. The dialog must remain open at every step.
        for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
            // The focus may change only after events are processed, so the comparison is retried
            // until it holds or times out.
            QTRY_COMPARE(QApplication::focusWidget(), chain.at(i));
            QTest::keyClick(chain.at(i), Qt::Key_Return);
            QVERIFY(d.isVisible());
        }
        QTRY_COMPARE(QApplication::focusWidget(), d.edCidade);
        // This is the keypad Enter, while the loop used Return; here it must confirm instead of
        // moving on.
        QTest::keyClick(d.edCidade, Qt::Key_Enter);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), Dialog::mrOk);
    }

    // The column "how" holds either the name of a widget to click, "close", or "Escape:" followed
    // by the name of the widget that gets the key. Nothing after the colon means the dialog
    // itself.
    void everyWayOfClosingGivesItsResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("confirm") << "btConfirmar" << int(Dialog::mrOk);
        QTest::newRow("cancel panel") << "btCancelar" << int(Dialog::mrCancel);
        QTest::newRow("close image") << "btClose" << int(Dialog::mrCancel);
        QTest::newRow("Escape in a field") << "Escape:edBairro" << int(Dialog::mrCancel);
        QTest::newRow("Escape in the list") << "Escape:edCidade" << int(Dialog::mrCancel);
        QTest::newRow("Escape on the form") << "Escape:" << int(Dialog::mrCancel);
        QTest::newRow("window closed") << "close" << int(Dialog::mrCancel);
    }

    void everyWayOfClosingGivesItsResult()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        Dialog d;
        d.setResult(0);
        showActive(d);
        if (how.startsWith(QLatin1String("Escape:"))) {
            // The prefix "Escape:" is 7 characters long, so "Escape:edBairro" leaves "edBairro"
            // and "Escape:" alone leaves an empty name.
            const QString target = how.mid(7);
            QWidget* w = target.isEmpty() ? static_cast<QWidget*>(&d)
                                          : d.findChild<QWidget*>(target);
            QTest::keyClick(w, Qt::Key_Escape);
        } else if (how == QLatin1String("close")) {
            // Closing the window goes through neither a button nor a key, yet must still give
            // mrCancel.
            d.close();
        } else {
            click(d.findChild<QWidget*>(how));
        }
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), result);
    }

    void rightClickOnAPanelDoesNotConfirm()
    {
        Dialog d;
        showActive(d);
        click(d.btConfirmar, Qt::RightButton);
        QVERIFY(d.isVisible());
    }

    void modalDisplayReturnsWhatWasTypedAndChosen()
    {
        Dialog d;
        // A zero timer fires once an event loop runs, which here is the loop of the modal display,
        // so the lambda works on the open dialog. Queued after the blocking call, it would never
        // run in time.
        QTimer::singleShot(0, &d, [&d] {
            typeText(d.edCEP, QStringLiteral("70040010"));
            typeText(d.edLogradouro, QStringLiteral("esplanada dos ministérios"));
            typeText(d.edNumero, QStringLiteral("s/n"));
            typeText(d.edComplemento, QStringLiteral("bloco a"));
            typeText(d.edBairro, QStringLiteral("zona cívico-administrativa"));
            QTest::keyClick(d.edEstado, Qt::Key_Down);  // CEARÁ → DISTRITO FEDERAL
            // The Down key has just refilled the list, whose only entry is already selected, so
            // Return confirms with 5300108 without a choice being made.
            QTest::keyClick(d.edCidade, Qt::Key_Return);
            stopIfStillOpen(d);
        });
        QCOMPARE(ShowAddressDialogModal(d), Dialog::mrOk);
        // The dialog lives on the test's stack and outlasts its display, so the values are read
        // from its widgets after the modal call has returned.
        QCOMPARE(d.edCEP->Text(), QStringLiteral("70040010"));
        QCOMPARE(d.edLogradouro->text(), QStringLiteral("ESPLANADA DOS MINISTÉRIOS"));
        QCOMPARE(d.edNumero->text(), QStringLiteral("S/N"));
        QCOMPARE(d.edComplemento->text(), QStringLiteral("BLOCO A"));
        QCOMPARE(d.edBairro->text(), QStringLiteral("ZONA CÍVICO-ADMINISTRATIVA"));
        QCOMPARE(d.edEstado->currentData().toInt(), 53);
        QCOMPARE(d.edCidade->currentData().toInt(), 5300108);
    }

    void modalDisplayReportsCancel()
    {
        Dialog d;
        QTimer::singleShot(0, &d, [&d] {
            // Something is typed first, so Escape is tested on a dialog with unsaved input.
            typeText(d.edLogradouro, QStringLiteral("rua"));
            QTest::keyClick(d.edLogradouro, Qt::Key_Escape);
            stopIfStillOpen(d);
        });
        QCOMPARE(ShowAddressDialogModal(d), Dialog::mrCancel);
    }

    // Values set before the display must survive it: opening the dialog must not bring back CEARÁ
    // or the first municipality, and confirming untouched must keep 3530805.
    void presetAddressIsShownAndConfirmedUnchanged()
    {
        Dialog d;
        d.edCEP->SetText(QStringLiteral("13800000"));
        d.edLogradouro->setText(QStringLiteral("RUA A"));
        d.edEstado->setCurrentIndex(d.edEstado->findData(35));
        d.edEstadoChange();
        d.edCidade->setCurrentIndex(d.edCidade->findData(3530805));
        QTimer::singleShot(0, &d, [&d] {
            click(d.btConfirmar);
            stopIfStillOpen(d);
        });
        QCOMPARE(ShowAddressDialogModal(d), Dialog::mrOk);
        QCOMPARE(d.edCEP->Text(), QStringLiteral("13800000"));
        QCOMPARE(d.edCidade->currentText(), QStringLiteral("MOJI MIRIM"));
        QCOMPARE(d.edCidade->currentData().toInt(), 3530805);
    }

    // These are the colours at rest; both panels share one colour under the mouse, which the test
    // itself holds.
    void panelsChangeColourUnderTheMouse_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("confirm") << "btConfirmar" << QColor(0x0080FF);
        QTest::newRow("cancel") << "btCancelar" << QColor(0xBB3B3B);
    }

    void panelsChangeColourUnderTheMouse()
    {
        QFETCH(QString, panel);
        QFETCH(QColor, colour);
        Dialog d;
        auto* w = d.findChild<QWidget*>(panel);
        QCOMPARE(PanelColor(w), colour);
        QCOMPARE(TextColor(w), QColor(Qt::white));
        // The enter and leave events are sent by hand, so the outcome does not depend on where the
        // real pointer is. The text must stay white throughout.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &enter);
        QCOMPARE(PanelColor(w), QColor(0x496369));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
        QCOMPARE(PanelColor(w), colour);
        QCOMPARE(TextColor(w), QColor(Qt::white));
    }

    void titleDragsTheDialogWithAnyButton()
    {
        Dialog d;
        showActive(d);
        const QPoint start = d.pos();
        const QPoint local(100, 10);
        const QPoint global = d.PnTitulo->mapToGlobal(local);
        auto send = [&](QEvent::Type type, QPoint g, Qt::MouseButtons buttons) {
            // The local position is worked out anew for each event because the dialog moves under
            // the pointer. After the first move by (30, 20) the same global point maps back to
            // (100, 10) in the title.
            const QPoint l = d.PnTitulo->mapFromGlobal(g);
            QMouseEvent ev(type, QPointF(l), QPointF(g), Qt::RightButton, buttons,
                           Qt::NoModifier);
            QApplication::sendEvent(d.PnTitulo, &ev);
        };
        // The right button is used on purpose, to show that dragging is not tied to the left one.
        send(QEvent::MouseButtonPress, global, Qt::RightButton);
        send(QEvent::MouseMove, global + QPoint(30, 20), Qt::RightButton);
        QCOMPARE(d.pos(), start + QPoint(30, 20));
        send(QEvent::MouseButtonRelease, global + QPoint(30, 20), Qt::NoButton);
        // After the release, a move to (60, 60) with no button held must be ignored, so the dialog
        // stays at its offset of (30, 20).
        send(QEvent::MouseMove, global + QPoint(60, 60), Qt::NoButton);
        QCOMPARE(d.pos(), start + QPoint(30, 20));
    }
};

QTEST_MAIN(TestSistClienteCadastroEndereco)
#include "tst_SistClienteCadastroEndereco.moc"
