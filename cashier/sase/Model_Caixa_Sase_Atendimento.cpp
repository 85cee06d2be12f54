/*
 * Reads one attendance row and then its item rows, and turns each item's stored XML into an act
 * record. The act code is read from the XML first, because the class of the record has to be
 * chosen before LoadXML can fill it.
 */
#include "cashier/sase/Model_Caixa_Sase_Atendimento.h"

#include "core/db/sist_KernelDB_Unit.h"

IModelSaseAtendimento& TModelSaseAtendimento::Load(const QString& ANumero) {
  DbConnection& db = db_ ? *db_ : DefaultConnection();
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select * from caixa_mov_atendimento where atendimento=") + db.quote(ANumero));
  q.open();
  // Reset before the row is read, so that reloading with an unknown number keeps nothing of the
  // previous attendance.
  Id = 0;
  Numero.clear();
  Data = QDateTime();
  Cliente.clear();
  CPF_CNPJ.clear();
  Atos.clear();
  if (!q.isEmpty()) {
    Id = q.fieldByName(QStringLiteral("id")).asInteger();
    Numero = q.fieldByName(QStringLiteral("atendimento")).asString();
    Data = q.fieldByName(QStringLiteral("data")).asDateTime();
    Cliente = q.fieldByName(QStringLiteral("cliente")).asString();
    CPF_CNPJ = q.fieldByName(QStringLiteral("cliente_cpf_cnpj")).asString();
  }
  TQryCONSULTA items(&db);
  items.setSQL(QStringLiteral("select sd_dados from caixa_mov_itens\rwhere indice = ") +
               db.quote(QString::number(Id)) + QStringLiteral("\rorder by id"));
  items.open();
  for (items.first(); !items.eof(); items.next()) {
    const QString xml = items.fieldByName(QStringLiteral("sd_dados")).asString();
    // The act code inside the element picks the act class, so that the
    // table-7 acts validate with their own fields.
    int codigo = 0;
    if (!xml.isEmpty())
      codigo = SaseParseXml(xml, true).documentElement().firstChildElement(QStringLiteral("ato"))
                   .firstChildElement(QStringLiteral("codigo")).text().trimmed().toInt();
    IModelSaseAtoPtr ato = TModelFinanceiroSaseAtoFactory::New(codigo);
    // A code without its own class, including the 0 left by blank XML, gets the general record;
    // empty text then leaves its defaults in place.
    if (!ato) ato = std::make_shared<TModelSaseAto>();
    ato->LoadXML(xml);
    Atos.append(ato);
  }
  return *this;
}
