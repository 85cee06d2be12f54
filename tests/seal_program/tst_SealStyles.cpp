// The seal program's named styles: one style sheet in which every name the
// windows use draws its widget, and nothing else.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "core/kernel/Exceptions.h"
#include "seal_program/ui/PrincipalStyles.h"

using namespace SealProgram;

namespace {
// The kind of widget follows from the name: anything beginning with stButton gives a push button,
// four exact names have their own kind, and whatever is left gets a small table. A new style for
// another kind of widget needs a branch here, or it is tried on a table.
std::unique_ptr<QWidget> widgetFor(const QString& name) {
  std::unique_ptr<QWidget> w;
  if (name.startsWith(QLatin1String("stButton"))) w = std::make_unique<QPushButton>(QStringLiteral("Listar"));
  else if (name == QLatin1String("speedbuttonstyle")) w = std::make_unique<QToolButton>();
  else if (name == QLatin1String("stEdit")) w = std::make_unique<QLineEdit>(QStringLiteral("texto"));
  else if (name == QLatin1String("stComboBox")) w = std::make_unique<QComboBox>();
  else if (name == QLatin1String("stDateEdit")) w = std::make_unique<QDateEdit>(QDate(2026, 12, 16));
  else {
    auto* grid = new QTableView;
    // The view does not take ownership in setModel, so the model is parented to the grid and goes
    // when the grid does.
    auto* model = new QStandardItemModel(3, 2, grid);
    grid->setModel(model);
    w.reset(grid);
  }
  w->resize(160, 80);
  return w;
}
}  // namespace

class tst_SealStyles : public QObject {
  Q_OBJECT
 private slots:
  // Install needs the QApplication that QTEST_MAIN has made, and runs once, ahead of the tests
  // that draw.
  void initTestCase() { TfrmPrincipalStyles::Install(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

  void everyNamedStyleDrawsItsWidget_data() {
    QTest::addColumn<QString>("name");
    for (const QString& n : TfrmPrincipalStyles::Names()) QTest::newRow(qPrintable(n)) << n;
  }
  void everyNamedStyleDrawsItsWidget() {
    QFETCH(QString, name);
    // Two widgets built alike, only one of them given the style, so a difference between the
    // pictures comes from Apply.
    auto plain = widgetFor(name);
    auto styled = widgetFor(name);
    TfrmPrincipalStyles::Apply(styled.get(), name);
    QCOMPARE(styled->property("styleLookup").toString(), name);
    QVERIFY2(plain->grab().toImage() != styled->grab().toImage(), "the sheet has a rule for the name");
  }

  // Buttons of different roles look different from each other.
  void buttonRolesLookDifferent() {
    QList<QImage> seen;
    QStringList names;
    for (const QString& n : TfrmPrincipalStyles::Names()) {
      if (!n.startsWith(QLatin1String("stButton"))) continue;
      auto b = widgetFor(n);
      TfrmPrincipalStyles::Apply(b.get(), n);
      const QImage img = b->grab().toImage();
      // QImage compares by content, so indexOf finds an earlier button drawn the same, or gives
      // -1. names grows in step with seen, and value() returns an empty string for -1 instead of
      // asserting.
      const qsizetype same = seen.indexOf(img);
      QVERIFY2(same < 0, qPrintable(n + QStringLiteral(" looks like ") + names.value(same)));
      seen << img;
      names << n;
    }
    // Adding or removing a stButton style means changing this count.
    QCOMPARE(seen.size(), 6);
  }

  void unknownNameIsRefused() {
    QPushButton b;
    // Apply must throw before it sets the property: the next check wants no trace of the refused
    // name on the button.
    QVERIFY_THROWS_EXCEPTION(Exception, TfrmPrincipalStyles::Apply(&b, QStringLiteral("stButtonPrimario")));
    QVERIFY(!b.property("styleLookup").isValid());
  }
};

QTEST_MAIN(tst_SealStyles)
#include "tst_SealStyles.moc"
