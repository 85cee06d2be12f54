/*
 * Holds the marital states, countries and professions as constant lists and answers questions
 * about them by code. The lists are built on first use inside functions and handed out by
 * reference. Countries and professions share lookup, which keeps a hash for each list; marital
 * states are few and are scanned directly. An unknown code gives an empty string rather than an
 * error. The functions that return codes keep the order of the lists, except
 * ProfissaoListaCodigos, which works from a numeric range, and ProfissoesMaiusculas returns sorted
 * texts without codes.
 */
#include "clients/pickers/uSistClienteTabelas.h"

#include "clients/address/uSistClienteCadastroEnderecoCidadeHelper.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// One row of the country or profession list. The code is what callers keep, so a name may be
// corrected freely, but a changed code would alter the meaning of values already held.
struct Entry {
    qint32 codigo;
    QString nome;
};

// A marital state needs three texts: the caption showing both genders for lists, and one form for
// each gender. They must be given even where they agree, as with "União Estável" in row 6.
struct EstadoCivil {
    qint32 codigo;
    QString caption, masculino, feminino;
};

// Built at the first call and kept until the program ends, so references and pointers into it stay
// valid. The row order is the order of the pick list, which makes code 1 the item selected when
// the picker opens. There is no row for 0, so an unset code has no caption.
const QList<EstadoCivil>& estadosCivis()
{
    static const QList<EstadoCivil> t = {
        {1, u"SOLTEIRO/SOLTEIRA"_s, u"Solteiro"_s, u"Solteira"_s},
        {2, u"CASADO/CASADA"_s, u"Casado"_s, u"Casada"_s},
        {3, u"SEPARADO/SEPARADA JUDICIALMENTE"_s, u"Separado Judicialmente"_s,
         u"Separada Judicialmente"_s},
        {4, u"DIVORCIADO/DIVORCIADA"_s, u"Divorciado"_s, u"Divorciada"_s},
        {5, u"VIÚVO/VIÚVA"_s, u"Viúvo"_s, u"Viúva"_s},
        {6, u"UNIÃO ESTÁVEL"_s, u"União Estável"_s, u"União Estável"_s},
    };
    return t;
}

// In the order of the nationality list.
const QList<Entry>& paises()
{
    // Rows are sorted by name with accents ignored, not by code: 55 stands between 7 and 9, and
    // 620 follows 143. Two rows break the order on purpose of position: "BRASIL" comes first and
    // is therefore preselected in the picker, and 0, "NÃO ESPECIFICADO", comes last. A new country
    // belongs at its alphabetical place, since nothing sorts the list later.
    static const QList<Entry> t = {
    {1, u"BRASIL"_s},
    {2, u"AFEGANISTÃO"_s},
    {3, u"ÁFRICA DO SUL"_s},
    {4, u"ALBÂNIA"_s},
    {5, u"ALEMANHA"_s},
    {7, u"ANGOLA"_s},
    {55, u"ARÁBIA"_s},
    {9, u"ARÁBIA SAUDITA"_s},
    {10, u"ARGÉLIA"_s},
    {11, u"ARGENTINA"_s},
    {12, u"ARMÊNIA"_s},
    {13, u"AUSTRÁLIA"_s},
    {14, u"ÁUSTRIA"_s},
    {16, u"BAHAMAS"_s},
    {21, u"BÉLGICA"_s},
    {22, u"BELIZE"_s},
    {20, u"BIELO RÚSSIA"_s},
    {24, u"BOLÍVIA"_s},
    {25, u"BÓSNIA"_s},
    {27, u"BRUNEI"_s},
    {28, u"BULGÁRIA"_s},
    {32, u"CABO-VERDE"_s},
    {33, u"CAMARÕES"_s},
    {34, u"CAMBOJA"_s},
    {35, u"CANADÁ"_s},
    {37, u"CAZAQUISTÃO"_s},
    {39, u"CHILE"_s},
    {40, u"CHINA"_s},
    {42, u"CINGA PURA"_s},
    {43, u"COLÔMBIA"_s},
    {44, u"CÔNGO"_s},
    {45, u"CORÉIA DO NORTE"_s},
    {46, u"COREIA DO SUL"_s},
    {48, u"COSTA RICA"_s},
    {49, u"CROÁCIA"_s},
    {50, u"CUBA"_s},
    {51, u"DINAMARCA"_s},
    {53, u"EGITO"_s},
    {54, u"EL SALVADOR"_s},
    {56, u"EQUADOR"_s},
    {58, u"ESLOVÁQUIA"_s},
    {59, u"ESLOVÊNIA"_s},
    {60, u"ESPANHA"_s},
    {61, u"ESTADOS UNIDOS"_s},
    {62, u"ESTORIL"_s},
    {63, u"ETIÓPIA"_s},
    {65, u"FIJI"_s},
    {66, u"FILIPINAS"_s},
    {67, u"FINLÂNDIA"_s},
    {69, u"FRANÇA"_s},
    {70, u"GABÃO"_s},
    {72, u"GANA"_s},
    {75, u"GRÉCIA"_s},
    {76, u"GUATEMALA"_s},
    {80, u"HAITI"_s},
    {190, u"HOLANDA"_s},
    {82, u"HONDURAS"_s},
    {83, u"HUNGRIA"_s},
    {88, u"ÍNDIA"_s},
    {89, u"INDONÉSIA"_s},
    {147, u"INGLATERRA"_s},
    {90, u"IRÃ"_s},
    {91, u"IRAQUE"_s},
    {92, u"IRLANDA"_s},
    {94, u"ISRAEL"_s},
    {95, u"ITÁLIA"_s},
    {96, u"IUGOSLÁVIA"_s},
    {97, u"JAMAICA"_s},
    {98, u"JAPÃO"_s},
    {101, u"KUWEIT"_s},
    {104, u"LETÔNIA"_s},
    {109, u"LITUÂNIA"_s},
    {111, u"MACEDÔNIA"_s},
    {121, u"MÉXICO"_s},
    {125, u"MOLDÁVIA"_s},
    {127, u"MONGÓLIA"_s},
    {131, u"NICARÁGUA"_s},
    {133, u"NIGÉRIA"_s},
    {141, u"PARAGUAI"_s},
    {143, u"POLÔNIA"_s},
    {620, u"PORTUGAL"_s},
    {145, u"QUÊNIA"_s},
    {149, u"REPÚBLICA DOMINICANA"_s},
    {151, u"ROMÊNIA"_s},
    {64, u"RÚSSIA"_s},
    {153, u"SAMOA"_s},
    {156, u"SÃO CRISTOVÃO"_s},
    {158, u"SÃO VICENTE"_s},
    {162, u"SÍRIA"_s},
    {166, u"SUDÃO"_s},
    {168, u"SUÍÇA"_s},
    {176, u"TUNÍSIA"_s},
    {178, u"TURQUIA"_s},
    {180, u"UCRÂNIA"_s},
    {181, u"UGANDA"_s},
    {182, u"URUGUAI"_s},
    {183, u"UZBEQUISTÃO"_s},
    {185, u"VENEZUELA"_s},
    {186, u"VIETNÃ"_s},
    {187, u"ZAIRE"_s},
    {189, u"ZIMBABUE"_s},
    {0, u"NÃO ESPECIFICADO"_s},
    };
    return t;
}

// The professions in ascending order of code, with gaps: 4 is followed by 8. The names don't
// follow the alphabet throughout, as "Comerciário" (174) stands after "Discotecário" (173), so a
// list by name has to be sorted. Code 0 is a real profession here, "Doméstica", not a mark for an
// unspecified one as in the countries. The same name appears again under 529, so a name doesn't
// always lead back to a single code.
const QList<Entry>& profissoes()
{
    static const QList<Entry> t = {
    {0, u"Doméstica"_s},
    {1, u"Acondicionador"_s},
    {2, u"Açougueiro"_s},
    {3, u"Adestrador"_s},
    {4, u"Administrador"_s},
    {8, u"Advogado"_s},
    {9, u"Aeronauta"_s},
    {10, u"Aeroviário"_s},
    {21, u"Agricultor"_s},
    {22, u"Agrimensor"_s},
    {23, u"Agrônomo"_s},
    {24, u"Agropecuarista"_s},
    {26, u"Alfaiate"_s},
    {27, u"Almoxarife"_s},
    {28, u"Ambulante"_s},
    {34, u"Antropólogo"_s},
    {35, u"Apicultor"_s},
    {36, u"Apontador"_s},
    {37, u"Aposentado"_s},
    {40, u"Armador"_s},
    {41, u"Armeiro"_s},
    {42, u"Arqueólogo"_s},
    {43, u"Arquiteto"_s},
    {44, u"Arquivista"_s},
    {45, u"Artesão"_s},
    {46, u"Artífice"_s},
    {47, u"Artista"_s},
    {48, u"Ascensorista"_s},
    {49, u"Assessor"_s},
    {53, u"Astrólogo"_s},
    {54, u"Astrônomo"_s},
    {58, u"Ator"_s},
    {59, u"Atuário"_s},
    {60, u"Auditor"_s},
    {61, u"Autônomo"_s},
    {72, u"Avaliador"_s},
    {73, u"Avicultor"_s},
    {75, u"Bailarino"_s},
    {76, u"Balconista"_s},
    {77, u"Bancário"_s},
    {78, u"Barbeiro"_s},
    {79, u"Bedel"_s},
    {80, u"Bibliotecário"_s},
    {81, u"Biólogo"_s},
    {82, u"Bioquímico"_s},
    {83, u"Bolsista"_s},
    {84, u"Bombeiro"_s},
    {85, u"Bordador"_s},
    {86, u"Borracheiro"_s},
    {87, u"Botânico"_s},
    {88, u"Cabeleireiro"_s},
    {89, u"Cabineiro"_s},
    {90, u"Caixa"_s},
    {92, u"Calceteiro"_s},
    {93, u"Caldeireiro"_s},
    {94, u"Camareiro"_s},
    {95, u"Caminhoneiro"_s},
    {96, u"Cantor"_s},
    {97, u"Capataz"_s},
    {99, u"Capitão"_s},
    {100, u"Carpinteiro"_s},
    {101, u"Carregador"_s},
    {102, u"Carteiro"_s},
    {103, u"Cartorário"_s},
    {104, u"Carvoeiro"_s},
    {105, u"Caseiro"_s},
    {106, u"Castrador"_s},
    {107, u"Ceramista"_s},
    {108, u"Chacreiro"_s},
    {109, u"Chapa"_s},
    {110, u"Chapeador"_s},
    {111, u"Chapeiro"_s},
    {112, u"Chaveiro"_s},
    {113, u"Chefe"_s},
    {116, u"Cinegrafista"_s},
    {117, u"Circuleiro"_s},
    {119, u"Citotécnico"_s},
    {120, u"Classificador"_s},
    {121, u"Clicheiro"_s},
    {122, u"Cobrador"_s},
    {125, u"Comandante"_s},
    {126, u"Comerciante"_s},
    {129, u"Compositor"_s},
    {130, u"Comunicólogo"_s},
    {131, u"Confeiteiro"_s},
    {132, u"Construtor"_s},
    {137, u"Contador"_s},
    {138, u"Contínuo"_s},
    {139, u"Contramestre"_s},
    {141, u"Coordenador"_s},
    {142, u"Copeiro"_s},
    {143, u"Coreógrafo"_s},
    {147, u"Costureiro"_s},
    {148, u"Coveiro"_s},
    {149, u"Cozinheiro"_s},
    {150, u"Crediarista"_s},
    {151, u"Criador"_s},
    {152, u"Datilógrafo"_s},
    {153, u"Decorador"_s},
    {154, u"Degustador"_s},
    {156, u"Demonstrador"_s},
    {157, u"Dentista"_s},
    {159, u"Desenhista"_s},
    {163, u"Despachante"_s},
    {164, u"Detetive"_s},
    {165, u"Diarista"_s},
    {166, u"Digitador"_s},
    {167, u"Diplomata"_s},
    {168, u"Diretor"_s},
    {173, u"Discotecário"_s},
    {174, u"Comerciário"_s},
    {175, u"Doceiro"_s},
    {176, u"Domador"_s},
    {177, u"Economista"_s},
    {178, u"Educador"_s},
    {179, u"Eletricista"_s},
    {181, u"Eletricitário"_s},
    {182, u"Embalador"_s},
    {183, u"Embalsamador"_s},
    {184, u"Empacotador"_s},
    {187, u"Empreiteiro"_s},
    {188, u"Empresário"_s},
    {191, u"Encadernador"_s},
    {192, u"Encanador"_s},
    {193, u"Encarregado"_s},
    {200, u"Enfermeiro"_s},
    {201, u"Engenheiro"_s},
    {210, u"Engraxate"_s},
    {211, u"Enlonador"_s},
    {212, u"Entregador"_s},
    {214, u"Ervateiro"_s},
    {215, u"Erveiro"_s},
    {217, u"Escritor"_s},
    {218, u"Escriturário"_s},
    {219, u"Escrivão"_s},
    {220, u"Escultor"_s},
    {221, u"Estagiário"_s},
    {222, u"Estatístico"_s},
    {223, u"Esteticista"_s},
    {224, u"Estilista"_s},
    {225, u"Estivador"_s},
    {226, u"Estofador"_s},
    {227, u"Estopador"_s},
    {228, u"Estoquista"_s},
    {229, u"Estudante"_s},
    {230, u"Farmacêutico"_s},
    {231, u"Farmacologista"_s},
    {232, u"Faturista"_s},
    {233, u"Faxineiro"_s},
    {234, u"Fazendeiro"_s},
    {235, u"Feirante"_s},
    {236, u"Ferramenteiro"_s},
    {237, u"Ferreiro"_s},
    {238, u"Ferroviário"_s},
    {239, u"Fiandeiro"_s},
    {240, u"Fiel"_s},
    {241, u"Figurinista"_s},
    {242, u"Fiscal"_s},
    {243, u"Físico"_s},
    {244, u"Fisioterapeuta"_s},
    {247, u"Fonoaudiólogo"_s},
    {248, u"Fotógrafo"_s},
    {249, u"Frentista"_s},
    {250, u"Fresador"_s},
    {251, u"Freteiro"_s},
    {252, u"Fruticultor"_s},
    {255, u"Funileiro"_s},
    {256, u"Garçom"_s},
    {257, u"Gari"_s},
    {258, u"Garimpeiro"_s},
    {259, u"Gasista"_s},
    {260, u"Geofísico"_s},
    {261, u"Geógrafo"_s},
    {262, u"Geólogo"_s},
    {263, u"Gerente"_s},
    {270, u"Gesseiro"_s},
    {271, u"Governanta"_s},
    {272, u"Gráfico"_s},
    {277, u"Historiador"_s},
    {278, u"Iluminador"_s},
    {279, u"Industrial"_s},
    {280, u"Industriário"_s},
    {281, u"Inseminador"_s},
    {282, u"Inspetor"_s},
    {283, u"Instalador"_s},
    {285, u"Instrumentista"_s},
    {286, u"Instrutor"_s},
    {287, u"Intérprete"_s},
    {288, u"Inválido"_s},
    {291, u"Jardineiro"_s},
    {292, u"Joalheiro"_s},
    {293, u"Jóquei"_s},
    {294, u"Jornaleiro"_s},
    {295, u"Jornalista"_s},
    {297, u"Laboratorista"_s},
    {298, u"Lactarista"_s},
    {299, u"Laminador"_s},
    {300, u"Lanterneiro"_s},
    {301, u"Lapidador"_s},
    {302, u"Lavadeira"_s},
    {304, u"Lavrador"_s},
    {305, u"Leiloeiro"_s},
    {306, u"Lenheiro"_s},
    {307, u"Letrista"_s},
    {308, u"Linotipista"_s},
    {309, u"Lixador"_s},
    {310, u"Lixeiro"_s},
    {311, u"Locutor"_s},
    {312, u"Madeireiro"_s},
    {313, u"Magarefe"_s},
    {314, u"Manequim"_s},
    {315, u"Manicure"_s},
    {316, u"Maquilador"_s},
    {317, u"Maquinista"_s},
    {318, u"Marceneiro"_s},
    {319, u"Marinheiro"_s},
    {320, u"Marmorista"_s},
    {321, u"Massagista"_s},
    {322, u"Matemático"_s},
    {323, u"Mecânico"_s},
    {325, u"Mecanógrafo"_s},
    {326, u"Médico"_s},
    {328, u"Merendeira"_s},
    {329, u"Mergulhador"_s},
    {330, u"Mestre"_s},
    {331, u"Metalúrgico"_s},
    {332, u"Meteorologista"_s},
    {333, u"Metroviário"_s},
    {334, u"Militar"_s},
    {337, u"Missionário"_s},
    {338, u"Modelista"_s},
    {340, u"Monitor"_s},
    {341, u"Montador"_s},
    {342, u"Mordomo"_s},
    {343, u"Motoqueiro"_s},
    {344, u"Motorista"_s},
    {345, u"Museólogo"_s},
    {346, u"Músico"_s},
    {347, u"Nutricionista"_s},
    {355, u"Operário"_s},
    {356, u"Ordenhador"_s},
    {357, u"Padeiro"_s},
    {358, u"Padre"_s},
    {359, u"Pantografista"_s},
    {360, u"Papeleiro"_s},
    {361, u"Parlamentar"_s},
    {362, u"Pasteleiro"_s},
    {363, u"Pastor"_s},
    {364, u"Pecuarista"_s},
    {365, u"Pedagogo"_s},
    {366, u"Pedicure"_s},
    {367, u"Pedreiro"_s},
    {368, u"Pensionista"_s},
    {369, u"Perito"_s},
    {370, u"Pescador"_s},
    {371, u"Piloto"_s},
    {372, u"Pintor"_s},
    {375, u"Pipoqueiro"_s},
    {376, u"Plaineiro"_s},
    {383, u"Porteiro"_s},
    {387, u"Prensista"_s},
    {389, u"Procurador"_s},
    {392, u"Professor"_s},
    {395, u"Programador"_s},
    {396, u"Projetista"_s},
    {401, u"Proprietário"_s},
    {402, u"Protético"_s},
    {403, u"Psicólogo"_s},
    {404, u"Publicitário"_s},
    {405, u"Pugilista"_s},
    {406, u"Químico"_s},
    {407, u"Radialista"_s},
    {410, u"Radiologista"_s},
    {411, u"Recenseador"_s},
    {412, u"Recepcionista"_s},
    {413, u"Redator"_s},
    {415, u"Relojoeiro"_s},
    {416, u"Repórter"_s},
    {419, u"Sacerdote"_s},
    {420, u"Salineiro"_s},
    {422, u"Sapateiro"_s},
    {423, u"Secretário"_s},
    {424, u"Securitário"_s},
    {425, u"Segurança"_s},
    {427, u"Serigrafista"_s},
    {428, u"Seringueiro"_s},
    {429, u"Serrador"_s},
    {430, u"Serralheiro"_s},
    {431, u"Servente"_s},
    {437, u"Siderúrgico"_s},
    {438, u"Sociólogo"_s},
    {440, u"Soldador"_s},
    {441, u"Sonoplasta"_s},
    {442, u"Suinocultor"_s},
    {443, u"Superintendente"_s},
    {444, u"Supervisor"_s},
    {445, u"Tabelião"_s},
    {446, u"Tapeceiro"_s},
    {447, u"Taquígrafo"_s},
    {448, u"Taxista"_s},
    {449, u"Tecelão"_s},
    {450, u"Técnico"_s},
    {482, u"Tecnólogo"_s},
    {483, u"Telefonista"_s},
    {484, u"Telegrafista"_s},
    {485, u"Teletipista"_s},
    {486, u"Tintureiro"_s},
    {487, u"Tipógrafo"_s},
    {488, u"Topógrafo"_s},
    {492, u"Tradutor"_s},
    {493, u"Transportador"_s},
    {494, u"Tratador"_s},
    {495, u"Tratorista"_s},
    {496, u"Urbanista"_s},
    {497, u"Vacinador"_s},
    {498, u"Vaqueiro"_s},
    {499, u"Vendedor"_s},
    {500, u"Verdureiro"_s},
    {501, u"Vereador"_s},
    {502, u"Viajante"_s},
    {505, u"Vidraceiro"_s},
    {506, u"Vigilante"_s},
    {507, u"Zelador"_s},
    {508, u"Zoólogo"_s},
    {509, u"Zootecnista"_s},
    {510, u"Odontólogo"_s},
    {511, u"Desocupado"_s},
    {513, u"Moldurador"_s},
    {518, u"Terapeuta"_s},
    {527, u"Maricultor"_s},
    {529, u"Doméstica"_s},
    {530, u"Talhadeiro"_s},
    {531, u"Revisor"_s},
    {532, u"Estampador"_s},
    {536, u"Auxiliar"_s},
    {537, u"Passadeira"_s},
    {540, u"Conferente"_s},
    {542, u"Serrafita"_s},
    {544, u"Riscadeira"_s},
    {545, u"Expedidor"_s},
    {552, u"Microempresário"_s},
    {559, u"Mineiro"_s},
    {563, u"Mensageiro"_s},
    {567, u"Maestro"_s},
    {569, u"Desempregado"_s},
    {570, u"Compressorista"_s},
    {573, u"Garçon"_s},
    {575, u"Latoeiro"_s},
    };
    return t;
}

// Finds a name through a hash that is filled the first time a list is asked about. The hashes are
// told apart by the address of the list, so the argument has to be one of the static lists: a
// temporary could later share its address with another list and get the wrong names. The static
// hash is filled without a lock, so calls are expected from one thread at a time.
QString lookup(const QList<Entry>& table, qint32 codigo)
{
    static QHash<const void*, QHash<qint32, QString>> indexes;
    // Creates an empty hash for a list not seen before. The reference is used up before anything
    // else is added to the outer hash, which could move its contents.
    QHash<qint32, QString>& index = indexes[&table];
    // Being empty is the sign that the hash hasn't been filled. Rows are read once, so a later
    // change to a list would go unnoticed; the lists are const for that reason too. If a code
    // stood in two rows, the later one would win.
    if (index.isEmpty())
        for (const Entry& e : table)
            index.insert(e.codigo, e.nome);
    // A missing code gives a null string and adds nothing to the hash: among the countries 55
    // gives "ARÁBIA", while 6 gives an empty result.
    return index.value(codigo);
}

// Returns the whole row so that the three text functions can share one search. Null means an
// unknown code, 0 included, and each caller has to test for it before reading a text.
const EstadoCivil* estadoCivil(qint32 codigo)
{
    for (const EstadoCivil& e : estadosCivis())
        if (e.codigo == codigo)
            return &e;
    return nullptr;
}
}  // namespace

// For code 2 this gives "CASADO/CASADA", where the functions for one gender give "Casado" and
// "Casada" in mixed case.
QString SistClienteTabelas::EstadoCivilCaption(qint32 Codigo)
{
    const EstadoCivil* e = estadoCivil(Codigo);
    return e ? e->caption : QString();
}

QString SistClienteTabelas::EstadoCivilMasculino(qint32 Codigo)
{
    const EstadoCivil* e = estadoCivil(Codigo);
    return e ? e->masculino : QString();
}

QString SistClienteTabelas::EstadoCivilFeminino(qint32 Codigo)
{
    const EstadoCivil* e = estadoCivil(Codigo);
    return e ? e->feminino : QString();
}

// Gives 1 to 6 in row order; the picker shows its items in just this order.
QList<qint32> SistClienteTabelas::EstadoCivilCodigos()
{
    QList<qint32> out;
    for (const EstadoCivil& e : estadosCivis())
        out << e.codigo;
    return out;
}

// Code 0 has a row and gives "NÃO ESPECIFICADO", so an empty result means a code outside the list,
// not an unspecified country.
QString SistClienteTabelas::Pais(qint32 Codigo)
{
    return lookup(paises(), Codigo);
}

// Only Brazil has a word for the nationality. Every other code falls back to the country name, so
// 11 gives "ARGENTINA" here and in the feminine alike, and an unknown code stays empty. The 1 must
// match the code of "BRASIL" in the country list.
QString SistClienteTabelas::NacionalidadeMasculino(qint32 Codigo)
{
    return Codigo == 1 ? u"BRASILEIRO"_s : Pais(Codigo);
}

QString SistClienteTabelas::NacionalidadeFeminino(qint32 Codigo)
{
    return Codigo == 1 ? u"BRASILEIRA"_s : Pais(Codigo);
}

// Keeps the row order, so Brazil leads and the unspecified country closes the list; sorting by
// code would move 0 to the front and change the picker's first item.
QList<qint32> SistClienteTabelas::PaisCodigos()
{
    QList<qint32> out;
    for (const Entry& e : paises())
        out << e.codigo;
    return out;
}

// Gives the name in mixed case as stored, "Advogado" for 8; callers that want capitals convert it
// themselves.
QString SistClienteTabelas::Profissao(qint32 Codigo)
{
    return lookup(profissoes(), Codigo);
}

// Builds the codes for the profession picker by counting, not by reading the list of names. A
// profession added with a code above 575, or inside one of the skipped ranges, therefore won't be
// offered until the bound or the ranges here are changed as well.
QList<qint32> SistClienteTabelas::ProfissaoListaCodigos()
{
    // Codes that were never given out are left out of the list.
    const auto skipped = [](qint32 c) {
        return c == 512 || (c >= 515 && c <= 517) || c == 519 || (c >= 521 && c <= 526) ||
               c == 528 || (c >= 546 && c <= 551) || (c >= 553 && c <= 558) ||
               (c >= 560 && c <= 562) || (c >= 564 && c <= 566);
    };
    QList<qint32> out;
    // Both ends are included: 576 numbers less the 30 skipped ones leave 546, and 999 below makes
    // 547. Counting up from 0 puts "Doméstica" first, so it is the item preselected in the picker.
    for (qint32 c = 0; c <= 575; ++c)
        if (!skipped(c))
            out << c;
    // Lies outside the counted range and so has to be added by hand, after the loop to keep it
    // last.
    out << 999;
    return out;
}

// In contrast to ProfissaoListaCodigos, this returns exactly the codes that have a row, so a name
// exists for each of them.
QList<qint32> SistClienteTabelas::ProfissaoCodigos()
{
    QList<qint32> out;
    for (const Entry& e : profissoes())
        out << e.codigo;
    return out;
}

// Gives the profession names in capitals, each once and sorted, for uses that need the text and
// not the code.
QStringList SistClienteTabelas::ProfissoesMaiusculas()
{
    QStringList out;
    for (const Entry& e : profissoes())
        out << e.nome.toUpper();
    // "Doméstica" is listed under 0 and 529 and would otherwise appear twice; the first of equal
    // texts is kept.
    out.removeDuplicates();
    // Comparing by SortKey uses the ordering rule of the city helper instead of plain character
    // codes, which would put accented letters after Z. The stable sort leaves texts with equal
    // keys in the order of their rows, so the result is the same on each call.
    std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return TCidadeHelper::SortKey(a) < TCidadeHelper::SortKey(b);
    });
    return out;
}
