#pragma once
// The acts of one attendance as the acts dialog shows them, which seal type
// an act takes, and the images "Gerar Imagens" writes: seal images of up to
// four seals of one type, grouped in table order, and the fee image.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/kernel/Money.h"
#include "seal_program/data/DModule.h"
#include "seal_program/images/SelosCustasBMP.h"

namespace SealProgram {

struct ActRow {
  int id = 0;
  int codigo = 0;
  int qtde_auxiliar = 0;
  Money ato_valor_doc;
  QDate ato_data;
  int ato_selo_tipo = 0;
  QString ato_selo_numero;
  Money valorTotal;
  bool checked = true;
  Money emolumento, fermoju, selo, faadep, frmmp, iss;
};

// Every act line of the attendance, in the order they were charged; an empty
// execution date (before 1900) reads as today.
std::vector<ActRow> LoadActRows(int atendimentoId, const QDate& today);

// The seal type of the act code in the catalogue row valid that day; throws
// Exception when no row is valid.
int SealTypeOfAct(int codigo, const QDate& day);

// The seal texts of the rows of that type, each in single quotes, joined by ",".
QString SelosJaSelecionados(const std::vector<ActRow>& rows, int tipo);

// One seal image: its type and its seals in order, with the act line of each.
struct SealImagePlan {
  int tipo = 0;
  QStringList selos;
  QList<int> lines;
  bool operator==(const SealImagePlan&) const = default;
};
// The grouping walk over the checked rows: a new image at every change of
// type, after four seals, after each seal of type 4 and at the last row;
// types 2, 3 and 14 (and rows without a type) bring no seal to an image.
std::vector<SealImagePlan> PlanSealImages(const std::vector<ActRow>& rows);

// The folder of the attendance's images: the chosen folder and the number.
QString AttendanceFolder(const QString& chosen, const QString& atendimento);

// The fee image of the checked rows, in table order.
std::unique_ptr<TSelosCustasBMP> FeeImage(const QString& atendimento, const std::vector<ActRow>& rows);

// Whether the file is one of the images the program writes into an
// attendance's folder ("05-AAA000000-A1A1[-AAA000003-A1A1].BMP", "Custas.BMP").
bool IsProgramImage(const QString& fileName);

// Records the seals of the images as printed by the user, each still bound
// to its act line (the lines are locked meanwhile); from then on the act
// keeps its seal. Throws Exception when a seal left its line.
void RecordPrintedSeals(DbConnection& db, const std::vector<SealImagePlan>& plan, const QString& usuario);

// Writes the seal images and the fee image of the checked rows into the
// attendance's folder, created when missing, in place of the images written
// there before: the folder holds either the earlier set or the new one,
// and files of others stay. The seals printed are recorded first. Returns
// the files written. Every seal text is checked before anything is written.
// A folder that cannot be made: "Não foi possível criar os arquivos neste diretório."
// An attendance the desk saved without its number: "O atendimento ainda não tem número: …".
QStringList GenerateImages(DbConnection& db, const QString& chosenFolder, const QString& atendimento,
                           const std::vector<ActRow>& rows, const QString& usuario);

}  // namespace SealProgram
