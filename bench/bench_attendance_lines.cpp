// Adding act lines on the desk one at a time, as a clerk does with
// "Novo [Ins]": the old shape (the line appended, then the whole attendance
// regrouped and the grid refilled) next to the new one (the line placed among
// its equals and only its grid rows changed), on the same lines, in the
// grouped and the detailed view, at two attendance sizes. Prints the median
// time per added line over the first and the last tenth of the lines (a shape
// that grows with the attendance shows a last tenth slower than its first),
// with and without the grid's repaint, and the ratios old ÷ new. The pairs alternate: each size and view runs old,
// new, old, new.
//
// No database: the desk is built over a connection that is never opened.
//   scripts/build && build/bench/bench_attendance_lines
#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cashier/attendance/AttendanceLines.h"
#include "cashier/desk/uAtd_Principal.h"
#include "core/db/DbConnection.h"
#include "core/ui/DialogScript.h"

namespace {
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

Money money(const char* t) { return *Money::parseDecimal(QString::fromLatin1(t)); }

// An act the fee dialog would have filled, without the fee catalogue.
class BenchAto : public ICaixaAto {
 public:
  explicit BenchAto(const Attendance::Line& l) : l_(l) {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  ICaixaAto& SetCodigo(int) override { return *this; }
  ICaixaAto& SetDescricao(const QString&) override { return *this; }
  ICaixaAto& SetDOCUMENTO(Money) override { return *this; }
  ICaixaAto& SetAux(int) override { return *this; }
  ICaixaAto& SetEMOLUMENTO(Money) override { return *this; }
  ICaixaAto& SetFERMOJU(Money) override { return *this; }
  ICaixaAto& SetSELO(Money) override { return *this; }
  ICaixaAto& SetFAADEP(Money) override { return *this; }
  ICaixaAto& SetFRMMP(Money) override { return *this; }
  ICaixaAto& SetISS(Money) override { return *this; }
  int GetCodigo() const override { return l_.codigo.toInt(); }
  QString GetDescricao() const override { return l_.descricao; }
  int GetAux() const override { return 0; }
  Money GetEMOLUMENTO() const override { return l_.valor[Attendance::Emolumento]; }
  Money GetFERMOJU() const override { return l_.valor[Attendance::Fermoju]; }
  Money GetSELO() const override { return l_.valor[Attendance::Ferc]; }
  Money GetFAADEP() const override { return l_.valor[Attendance::Faadep]; }
  Money GetFRMMP() const override { return l_.valor[Attendance::Frmmp]; }
  Money GetISS() const override { return l_.valor[Attendance::Iss]; }
  Money GetDOCUMENTO() const override { return Money(); }
  Money GetDLegalEMOLUMENTOS() const override { return l_.dlegal[Attendance::Emolumento]; }
  Money GetDLegalFERMOJU() const override { return Money(); }
  Money GetDLegalSELO() const override { return Money(); }
  Money GetDLegalFAADEP() const override { return Money(); }
  Money GetDLegalFRMMP() const override { return Money(); }
  Money GetDLegalISS() const override { return Money(); }
  Money Getacrescimo_valor() const override { return Money(); }
  Money Getacrescimo_Intervalo() const override { return Money(); }
  Money Getacrescimo_Inicial() const override { return Money(); }
  Money Getacrescimo_Final() const override { return Money(); }
  std::shared_ptr<IModelSaseAto> GetSASE(const std::shared_ptr<IModelSaseAtendimento>&) const override {
    return nullptr;
  }

 private:
  Attendance::Line l_;
};

// Seven acts, some with a legal deduction, in an order that lands before, between
// and after the lines already there.
std::vector<Attendance::Line> acts() {
  std::vector<Attendance::Line> out;
  const struct {
    const char* codigo;
    const char* emol;
    const char* deduction;
  } rows[] = {{"2001", "20", "0"}, {"1001", "10", "0"}, {"3001", "5", "0"}, {"1001", "10", "1"},
              {"999", "7", "0"},   {"4001", "50", "0"}, {"2001", "20", "2"}};
  for (const auto& r : rows) {
    Attendance::Line l;
    l.codigo = QString::fromLatin1(r.codigo);
    l.descricao = QStringLiteral("ATO DE BENCHMARK ") + l.codigo;
    l.valor = {money(r.emol), money("1.50"), money("2.50"), money("0.50"), money("0.30"), money("0.50")};
    l.dlegal[Attendance::Emolumento] = money(r.deduction);
    out.push_back(l);
  }
  return out;
}

struct Run {
  double first = 0, last = 0, all = 0;  // ms: medians of the first and last tenth, the whole run
  double callFirst = 0, callLast = 0;   // ms: the same for the call alone, before the grid repaints
  int rows = 0;
};

Run add(DbConnection& db, int lines, bool detalhado, bool incremental) {
  std::vector<BenchAto> a;
  for (const Attendance::Line& l : acts()) a.emplace_back(l);
  TAtd_Principal w(&db);
  w.resize(1200, 720);
  w.show();
  QApplication::processEvents();
  w.Iniciar();
  if (detalhado) w.Detalhar();
  std::vector<double> perLine, perCall;
  perLine.reserve(lines);
  perCall.reserve(lines);
  QElapsedTimer all;
  all.start();
  for (int i = 0; i < lines; ++i) {
    const BenchAto& ato = a[i % a.size()];
    QElapsedTimer t;
    t.start();
    // Both as "Novo [Ins]" after the act dialog: the line made from the act, then shown.
    if (incremental) {
      w.AdicionarLinhas(Attendance::lineFromAto(ato), 1);
    } else {
      w.AddAto(0, ato);
      w.tabDetalheAgrupar();
    }
    w.SetChange(true);
    perCall.push_back(t.nsecsElapsed() / 1e6);
    // The grid's own layout and painting of the change.
    QApplication::processEvents();
    perLine.push_back(t.nsecsElapsed() / 1e6);
  }
  Run r;
  r.all = all.nsecsElapsed() / 1e6;
  const int tenth = std::max(1, lines / 10);
  r.first = median(std::vector<double>(perLine.begin(), perLine.begin() + tenth));
  r.last = median(std::vector<double>(perLine.end() - tenth, perLine.end()));
  r.callFirst = median(std::vector<double>(perCall.begin(), perCall.begin() + tenth));
  r.callLast = median(std::vector<double>(perCall.end() - tenth, perCall.end()));
  r.rows = w.DBGridAtos->rowCount();
  w.SetChange(false);
  w.Fechar();
  return r;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  DialogScript::reset();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  DbConnection db(QStringLiteral("bench-unopened"));
  for (const int lines : {500, 2000}) {
    for (const bool detalhado : {false, true}) {
      std::vector<double> oldAll, newAll, oldLast, newLast, oldFirst, newFirst, oldCallFirst, oldCallLast,
          newCallFirst, newCallLast;
      int rows = 0;
      for (int pair = 0; pair < 2; ++pair) {
        const Run o = add(db, lines, detalhado, false);
        const Run n = add(db, lines, detalhado, true);
        if (o.rows != n.rows) qFatal("the two shapes ended with different grids (%d and %d rows)", o.rows, n.rows);
        rows = n.rows;
        oldAll.push_back(o.all);
        newAll.push_back(n.all);
        oldFirst.push_back(o.first);
        newFirst.push_back(n.first);
        oldLast.push_back(o.last);
        newLast.push_back(n.last);
        oldCallFirst.push_back(o.callFirst);
        oldCallLast.push_back(o.callLast);
        newCallFirst.push_back(n.callFirst);
        newCallLast.push_back(n.callLast);
      }
      std::printf("%d lines, %s view (%d grid rows):\n", lines, detalhado ? "detailed" : "grouped", rows);
      std::printf("  old (append, regroup, refill): %.3f ms per line in the first tenth, %.3f ms in the last; %.1f ms in all\n",
                  median(oldFirst), median(oldLast), median(oldAll));
      std::printf("  new (place, change its rows):  %.3f ms per line in the first tenth, %.3f ms in the last; %.1f ms in all\n",
                  median(newFirst), median(newLast), median(newAll));
      std::printf("  the call alone, before the repaint: old %.3f ms first tenth, %.3f ms last; new %.3f ms, %.3f ms\n",
                  median(oldCallFirst), median(oldCallLast), median(newCallFirst), median(newCallLast));
      std::printf("  ratio old / new: %.1f in all, %.1f per line in the last tenth, %.1f for the call alone\n",
                  median(oldAll) / median(newAll), median(oldLast) / std::max(1e-6, median(newLast)),
                  median(oldCallLast) / std::max(1e-6, median(newCallLast)));
    }
  }
  return 0;
}
