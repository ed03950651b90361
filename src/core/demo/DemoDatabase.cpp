/*
 * Fills a new SQLite Brinestore file with made-up monitoring data for makeDemoDatabase, which
 * hands the work to buildSqliteDatabase. SampleWriter first writes the fixed tables of systems,
 * promoters, parameters, methods, laboratories and campaign types. It then places the points,
 * gives each promoter a network of stations, lays out its sampling days and writes samples and
 * analyses day by day, all in one transaction. Every random choice comes from one Generator seeded
 * with kSeed and drawn in a fixed order, so the same scale gives the same rows. Ids are 1-based
 * positions in the spec lists, and the specs refer to each other by those ids.
 */
#include "core/demo/DemoDatabase.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/database/SchemaSetup.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace cartolin {

namespace {

// splitmix64: small, well mixed, and the same sequence on every platform and library version,
// which std::rand and the standard distributions do not promise.
class Generator {
  public:
    // The state starts at seed, so two generators with the same seed yield the same sequence.
    explicit Generator(std::uint64_t seed) : state_(seed) {}

    // Adds a fixed step to the state and returns a scrambled copy of it. uniform, between, below
    // and chance each consume exactly one call, so adding or removing a draw anywhere shifts every
    // value drawn after it.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, 1), from the top 53 bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Returns a value in [low, high). For example, between(-0.06, 0.06) moves a centre by up to
    // 0.06 either way.
    double between(double low, double high) { return low + (high - low) * uniform(); }
    // Returns the remainder of one draw, a whole number in [0, n); below(24) gives 0 to 23. n must
    // be at least 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // True with probability p: chance(0.7) holds for about seven draws in ten.
    bool chance(double p) { return uniform() < p; }

  private:
    std::uint64_t state_;
};

// The one seed for the whole database: changing it changes every generated row.
constexpr std::uint64_t kSeed = 0x42524E5354303031ULL;

// Rounds half away from zero at decimals places, which must be 0 to 5 (at() throws for any other).
// For example, roundTo(7.26, 1) gives 7.3.
double roundTo(double value, int decimals)
{
    static constexpr std::array<double, 6> factors{1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
    const double factor = factors.at(static_cast<std::size_t>(decimals));
    return std::round(value * factor) / factor;
}

// The spec strings are UTF-8 source text with accented letters, so they are decoded as UTF-8.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// ---- Reference data ----

struct SystemSpec {
    // The name and abbreviation go to Sistemas. The centre and metres per degree place the points,
    // and each name in points takes the next Ponto_ID in order.
    const char* name;
    const char* abbreviation;
    double latitude; // centre of the area, degrees
    double longitude;
    double metresPerDegreeLongitude; // at that latitude
    std::vector<const char*> points;
};

// Areas in the centre and north of Portugal, where the military grid values run in the hundreds
// of thousands of metres.
const std::vector<SystemSpec>& systems()
{
    // Three systems with 12, 10 and 8 points: Ponto_ID 1 to 12 belong to system 1, 13 to 22 to
    // system 2, and 23 to 30 to system 3.
    static const std::vector<SystemSpec> list{
        {"Ria de São Brás",
         "RSB",
         40.62,
         -8.71,
         84500.0,
         {"Canal de São Brás", "Cais da Ribeira", "Olho d'Água", "Ponte da Barca Velha", "Esteiro do Mocho",
          "Braço Norte da Ria", "Largo das Salinas", "Foz do Rio Côa", "Marinha da Conceição", "Cale do Ouro",
          "Bico da Murteira", "Praia da Barra Sul"}},
        {"Lagoa da Conceição",
         "LCO",
         39.40,
         -9.18,
         86000.0,
         {"Centro da Lagoa", "Aberta da Lagoa", "Braço da Barrosa", "Poço do Bispo", "Cais do Pescador",
          "Margem Sul, Junça", "Canal da Aberta", "Recanto das Garças", "Bacia do Lodeiro", "Ponta da Mestra"}},
        {"Estuário de Vale Açor",
         "EVA",
         41.10,
         -8.65,
         83900.0,
         {"Foz do Açor", "Cais de Vale Açor", "Ínsua Grande", "Ponte Românica", "Meandro do Moinho",
          "Caldeira de São Paio", "Areal da Gândara", "Açude de Penedo"}},
    };
    return list;
}

// Points whose greatest depth is not known.
constexpr std::array<int, 4> kPointsWithoutMaxDepth{4, 13, 19, 27};

// A value is drawn between low and high and rounded to decimals places. id is the text
// Parametro_ID that promoter specs and analyses name.
struct ParameterSpec {
    const char* id;
    const char* name;
    const char* units; // nullptr: Null
    double low;
    double high;
    int decimals;
    bool skewed; // most values near the low end (bacteria counts)
    int method;  // the usual method's Metodo_ID
};

const std::vector<ParameterSpec>& parameters()
{
    // Fourteen parameters. pH alone has no units, so its Unidades is written as Null.
    static const std::vector<ParameterSpec> list{
        {"Temp", "Temperatura da água", "ºC", 9.0, 26.0, 1, false, 9},
        {"pH", "pH", nullptr, 6.8, 8.9, 2, false, 4},
        {"Cond", "Condutividade elétrica", "µS/cm", 150.0, 52000.0, 0, false, 5},
        {"OD", "Oxigénio dissolvido", "mg/l", 3.5, 11.5, 2, false, 2},
        {"Sal", "Salinidade", "psu", 0.1, 36.0, 2, false, 5},
        {"NO3", "Nitratos", "mg/l", 0.05, 25.0, 3, true, 3},
        {"NH4", "Azoto amoniacal", "mg/l", 0.01, 2.5, 3, true, 3},
        {"PO4", "Fosfatos", "mg/l", 0.005, 1.2, 3, true, 3},
        {"CF", "Coliformes fecais", "UFC/100ml", 0.0, 4000.0, 0, true, 6},
        {"EI", "Enterococos intestinais", "UFC/100ml", 0.0, 900.0, 0, true, 6},
        {"SST", "Sólidos suspensos totais", "mg/l", 1.0, 85.0, 1, true, 7},
        {"Clorofila", "Clorofila a", "µg/l", 0.2, 35.0, 2, true, 10},
        {"Turb", "Turvação", "NTU", 0.3, 45.0, 1, true, 8},
        {"CBO5", "Carência bioquímica de oxigénio", "mg O2/l", 0.5, 12.0, 1, false, 2},
    };
    return list;
}

const std::vector<const char*>& methods()
{
    // A name's position plus one is its Metodo_ID, so ParameterSpec.method 9 names "Sonda
    // multiparamétrica" and id 1 the "-" row.
    static const std::vector<const char*> list{"-",
                                               "Método de Winkler",
                                               "Espectrofotometria de absorção molecular",
                                               "Potenciometria",
                                               "Condutimetria",
                                               "Filtração por membrana",
                                               "Gravimetria",
                                               "Nefelometria",
                                               "Sonda multiparamétrica",
                                               "Fluorimetria in vivo"};
    return list;
}

const std::vector<const char*>& laboratories()
{
    // A name's position plus one is its Laboratorio_ID, as PromoterSpec.laboratory (2 to 6) and
    // writeAnalysis use it.
    static const std::vector<const char*> list{"-",       "LQA-Coimbra",   "HidroLab",
                                               "LabÁgua", "CIMAR-Peniche", "Lab. Ambiente Évora"};
    return list;
}

struct CampaignTypeSpec {
    const char* name;
    const char* abbreviation;
};

const std::vector<CampaignTypeSpec>& campaignTypes()
{
    // The order must match the CampaignType enum below: TipoCampanha_ID 1 is "Monitorização
    // Mensal" and 4 is "Vigilância Pós-Dragagem".
    static const std::vector<CampaignTypeSpec> list{{"Monitorização Mensal", "MM"},
                                                    {"Campanha Sazonal", "CS"},
                                                    {"Qualidade Balnear", "QB"},
                                                    {"Vigilância Pós-Dragagem", "VPD"}};
    return list;
}

// The TipoCampanha_ID values, named so that promoter specs and daysOfYear can refer to them.
enum CampaignType { Monthly = 1, Seasonal = 2, Bathing = 3, Dredging = 4 };

// A promoter's systems, campaign types and parameters become rows of Sistemas_Promotores,
// Promotores_Campanhas and Params_Promotores. Its Promotor_ID is its position plus one.
struct PromoterSpec {
    const char* name;
    std::vector<int> systems;       // Sistema_ID
    std::vector<int> campaignTypes; // TipoCampanha_ID
    std::vector<const char*> parameters;
    int laboratory; // the usual one
};

const std::vector<PromoterSpec>& promoters()
{
    // Each promoter's systems together hold at least eight points, which lets chooseNetworks
    // always reach four stations.
    static const std::vector<PromoterSpec> list{
        {"TARVOSEL",
         {1, 3},
         {Monthly, Seasonal},
         {"Temp", "Cond", "OD", "Sal", "NO3", "NH4", "PO4", "SST", "Clorofila"},
         2},
        {"UMEK", {1, 2}, {Monthly}, {"Temp", "pH", "OD", "NO3", "PO4", "Turb", "CBO5"}, 3},
        {"GrisKamp", {1, 3}, {Seasonal, Bathing}, {"Temp", "Sal", "CF", "EI", "Turb", "pH"}, 4},
        {"PELVA", {1, 2}, {Monthly, Bathing}, {"Temp", "Cond", "OD", "CF", "EI", "SST", "Turb"}, 4},
        {"NorQuil", {2}, {Monthly}, {"Temp", "Sal", "OD", "NO3", "NH4", "PO4", "Clorofila", "SST", "Cond", "Turb"}, 5},
        {"CORVAN", {2, 3}, {Seasonal, Dredging}, {"Temp", "pH", "Cond", "OD", "CBO5", "SST", "NH4"}, 2},
        {"Águas do Barlavento", {1}, {Bathing}, {"Temp", "pH", "CF", "EI"}, 6},
        {"Câmara Municipal de Ílhavo", {1}, {Bathing, Monthly}, {"Temp", "CF", "EI", "Turb", "OD"}, 3},
        {"Hidrográfica Lusitânia",
         {2, 3},
         {Dredging, Seasonal},
         {"Temp", "Sal", "OD", "Cond", "Clorofila", "NO3", "PO4", "Turb", "SST", "NH4", "CBO5"},
         5},
    };
    return list;
}

// The promoter, campaign type and parameter of the day on which some samples lack an analysis.
constexpr int kGappyPromoter = 5; // NorQuil
// Only the first day that matches both ids has the gaps; writeSamples marks it done, and later
// matching days are untouched.
constexpr int kGappyCampaignType = Monthly;
const char* const kGappyParameter = "NO3";
// The promoter and campaign type of the day whose first sample has a parameter analysed twice.
constexpr int kRepeatPromoter = 1; // TARVOSEL
// Only the first sample of the first matching day gets the second analysis, and that analysis
// draws its own value, method and laboratory.
constexpr int kRepeatCampaignType = Monthly;
const char* const kRepeatParameter = "OD";

// ---- Writing ----

// One prepared insert per table, bound and run again for every row.
class Inserter {
  public:
    // Builds one "?" per column. For example, three columns give "INSERT INTO Sistemas
    // (Sistema_ID, Sistema_Nome, Sistema_Abreviatura) VALUES (?, ?, ?)", which is prepared once
    // and reused for every row.
    Inserter(Database& db, const QString& table, const QStringList& columns)
        : db_(db), purpose_(QStringLiteral("writing the sample table %1").arg(table))
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        query_ = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                            purpose_);
    }

    // Binds the values by position, in the order the columns were given, and runs the prepared
    // query again. The list needs one value per column; a default QVariant binds Null.
    void insert(std::initializer_list<QVariant> values)
    {
        int position = 0;
        for (const QVariant& value : values)
            query_.bindValue(position++, value);
        db_.run(query_, purpose_);
    }

  private:
    Database& db_;
    QString purpose_;
    QSqlQuery query_;
};

// A null pointer in a spec stands for a Null column value, as with pH's units.
QVariant nullable(const char* utf8)
{
    return utf8 ? QVariant(text(utf8)) : QVariant();
}

// Points are pushed in Ponto_ID order, so points_ at index id - 1 is the point with that id.
struct Point {
    int id;
    int system;
    double maxDepth; // < 0: not known
};

// One day on which a promoter runs a campaign of one type; writeSamples writes all of that day's
// samples together.
struct SamplingDay {
    QDate date;
    int promoter;
    int campaignType;
};

// The days of one campaign type in one year, in order.
std::vector<QDate> daysOfYear(int campaignType, int year, Generator& random)
{
    std::vector<QDate> days;
    switch (campaignType) {
    // Monthly, seasonal and dredging days fall on day 3 to 26 of their month, which exists in
    // every month. Each day costs one draw, so the random sequence follows the number of days.
    case Monthly:
        for (int month = 1; month <= 12; ++month)
            days.emplace_back(year, month, 3 + random.below(24));
        break;
    case Seasonal:
        for (int month = 3; month <= 12; month += 3)
            days.emplace_back(year, month, 3 + random.below(24));
        break;
    case Bathing: // fortnightly through the bathing season
        // Nine days from 1 June, 14 days apart plus 0 to 2 days, so the last falls between 21 and
        // 23 September.
        for (int k = 0; k < 9; ++k)
            days.push_back(QDate(year, 6, 1).addDays(14 * k + random.below(3)));
        break;
    case Dredging:
        for (int month = 2; month <= 12; month += 2)
            days.emplace_back(year, month, 3 + random.below(24));
        break;
    // An id outside the enum yields no days.
    default:
        break;
    }
    return days;
}

// Writes "HH:MM:SS" and holds any minute past the day's last at 23:59, so a long day never reads
// 24:xx. For example, (605, 7) gives "10:05:07".
QString timeText(int minutes, int seconds)
{
    minutes = std::min(minutes, 23 * 60 + 59);
    return QStringLiteral("%1:%2:%3")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

class SampleWriter {
  public:
    SampleWriter(Database& db, int scale, const std::function<void(int, int)>& progress)
        : db_(db), random_(kSeed), progress_(progress)
    {
        // Scale grows the samples both ways: about sqrt(scale) samples where one was, on
        // scale / sqrt(scale) times as many days.
        samplesPerVisit_ = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(scale)))));
        // Rounded up, so samplesPerVisit_ times years_ is at least scale: scale 10 gives 3 samples
        // per visit over 4 years, and scale 1 gives 1 over 1.
        years_ = (scale + samplesPerVisit_ - 1) / samplesPerVisit_;
    }

    // The steps must run in this order: writePoints fills points_, chooseNetworks reads it, and
    // writeSamples needs both points_ and networks_. Any Error rolls back every row.
    void write()
    {
        db_.beginTransaction();
        try {
            writeReferenceData();
            writePoints();
            chooseNetworks();
            writeSamples();
            db_.commit();
        } catch (...) {
            db_.rollback();
            throw;
        }
    }

  private:
    // Writes the fixed tables. Each id is the 1-based position in its spec list, which is what the
    // cross references between specs assume.
    void writeReferenceData()
    {
        Inserter systemRows(
            db_, QStringLiteral("Sistemas"),
            {QStringLiteral("Sistema_ID"), QStringLiteral("Sistema_Nome"), QStringLiteral("Sistema_Abreviatura")});
        int id = 1;
        for (const SystemSpec& s : systems())
            systemRows.insert({id++, text(s.name), text(s.abbreviation)});

        Inserter promoterRows(db_, QStringLiteral("Promotores"),
                              {QStringLiteral("Promotor_ID"), QStringLiteral("Nome")});
        Inserter systemPromoters(db_, QStringLiteral("Sistemas_Promotores"),
                                 {QStringLiteral("Sistema_ID"), QStringLiteral("Promotor_ID")});
        Inserter promoterCampaigns(db_, QStringLiteral("Promotores_Campanhas"),
                                   {QStringLiteral("Promotor_ID"), QStringLiteral("TipoCampanha_ID")});
        Inserter promoterParameters(db_, QStringLiteral("Params_Promotores"),
                                    {QStringLiteral("Parametro_ID"), QStringLiteral("Promotor_ID")});
        id = 1;
        for (const PromoterSpec& p : promoters()) {
            promoterRows.insert({id, text(p.name)});
            for (int system : p.systems)
                systemPromoters.insert({system, id});
            for (int type : p.campaignTypes)
                promoterCampaigns.insert({id, type});
            // Parametro_ID is written as the parameter's text id, not a number.
            for (const char* parameter : p.parameters)
                promoterParameters.insert({text(parameter), id});
            ++id;
        }

        Inserter typeRows(db_, QStringLiteral("TiposCampanha"),
                          {QStringLiteral("TipoCampanha_ID"), QStringLiteral("Nome"), QStringLiteral("Abreviatura")});
        id = 1;
        for (const CampaignTypeSpec& t : campaignTypes())
            typeRows.insert({id++, text(t.name), text(t.abbreviation)});

        Inserter parameterRows(db_, QStringLiteral("Parametros"),
                               {QStringLiteral("Parametro_ID"), QStringLiteral("Nome"), QStringLiteral("Unidades")});
        for (const ParameterSpec& p : parameters())
            parameterRows.insert({text(p.id), text(p.name), nullable(p.units)});

        // Row 1 of both tables is the "-" that stands for an analysis without one.
        Inserter methodRows(db_, QStringLiteral("Metodos"),
                            {QStringLiteral("Metodo_ID"), QStringLiteral("Metodo_Nome")});
        id = 1;
        for (const char* name : methods())
            methodRows.insert({id++, text(name)});
        Inserter laboratoryRows(db_, QStringLiteral("Laboratorios"),
                                {QStringLiteral("Laboratorio_ID"), QStringLiteral("Laboratorio_Abreviatura")});
        id = 1;
        for (const char* name : laboratories())
            laboratoryRows.insert({id++, text(name)});

        Inserter shapeTypes(db_, QStringLiteral("TiposShape"),
                            {QStringLiteral("TipoShape_ID"), QStringLiteral("TipoShape")});
        // The two shape catalogue types get ids 1 and 2 and take their names from catalogueName;
        // no Shapes rows are written, so the catalogue starts empty.
        shapeTypes.insert({1, catalogueName(ShapeKind::Campaign)});
        shapeTypes.insert({2, catalogueName(ShapeKind::Parameter)});
    }

    void writePoints()
    {
        Inserter rows(db_, QStringLiteral("Pontos"),
                      {QStringLiteral("Ponto_ID"), QStringLiteral("Nome"), QStringLiteral("Latitude"),
                       QStringLiteral("Longitude"), QStringLiteral("LatitudeMilitar"),
                       QStringLiteral("LongitudeMilitar"), QStringLiteral("ProfundidadeMaxima")});
        int id = 1;
        int systemId = 1;
        for (const SystemSpec& s : systems()) {
            for (const char* name : s.points) {
                // Each point lies within 0.06 degrees of latitude and 0.08 degrees of longitude of
                // its system's centre, rounded to 5 decimals.
                const double latitude = roundTo(s.latitude + random_.between(-0.06, 0.06), 5);
                const double longitude = roundTo(s.longitude + random_.between(-0.08, 0.08), 5);
                // The military grid: metres east and north of a false origin that puts the centre
                // of the country at 200 km east, 300 km north. Near enough for made-up points.
                const double north = roundTo(300000.0 + (latitude - 39.66667) * 111000.0, 2);
                // For example, latitude 40.62 and longitude -8.71 in the first system give about
                // 405819.63 north and 151150.55 east.
                const double east = roundTo(200000.0 + (longitude + 8.13190) * s.metresPerDegreeLongitude, 2);
                const bool depthKnown = std::find(kPointsWithoutMaxDepth.begin(), kPointsWithoutMaxDepth.end(), id) ==
                                        kPointsWithoutMaxDepth.end();
                // This value is drawn even for a point whose depth is unknown, so that list does
                // not shift the random values that follow.
                const double maxDepth = roundTo(random_.between(1.5, 15.0), 1);
                rows.insert(
                    {id, text(name), latitude, longitude, north, east, depthKnown ? QVariant(maxDepth) : QVariant()});
                // -1 marks an unknown depth for writeSamples, which then spreads the samples over
                // 6.0.
                points_.push_back({id, systemId, depthKnown ? maxDepth : -1.0});
                ++id;
            }
            ++systemId;
        }
    }

    // Each promoter samples a fixed set of stations in its systems.
    void chooseNetworks()
    {
        for (const PromoterSpec& p : promoters()) {
            std::vector<int> network;
            std::vector<int> rest;
            for (const Point& point : points_) {
                // Each point of the promoter's systems joins the network with chance 0.7, one draw
                // per point in Ponto_ID order.
                if (std::find(p.systems.begin(), p.systems.end(), point.system) == p.systems.end())
                    continue;
                (random_.chance(0.7) ? network : rest).push_back(point.id);
            }
            // Tops the network up to four stations from the points left out, lowest id first. The
            // systems hold at least eight points, so four is always reached.
            while (network.size() < 4 && !rest.empty()) {
                network.push_back(rest.front());
                rest.erase(rest.begin());
            }
            std::sort(network.begin(), network.end());
            // networks_ is indexed by Promotor_ID - 1, in the same order as promoters().
            networks_.push_back(network);
        }
    }

    std::vector<SamplingDay> samplingDays()
    {
        std::vector<SamplingDay> days;
        // The years end at 2024 and count back years_, so scale 10 spans 2021 to 2024.
        const int firstYear = 2024 - years_ + 1;
        for (int promoter = 1; promoter <= static_cast<int>(promoters().size()); ++promoter)
            for (int type : promoters().at(static_cast<std::size_t>(promoter - 1)).campaignTypes)
                for (int year = firstYear; year <= 2024; ++year)
                    for (const QDate& date : daysOfYear(type, year, random_))
                        days.push_back({date, promoter, type});
        // The days are drawn promoter by promoter and then sorted, so samples are written in date
        // order. No two days share date, promoter and type, so the result does not depend on how
        // std::sort breaks ties.
        std::sort(days.begin(), days.end(), [](const SamplingDay& a, const SamplingDay& b) {
            return std::tie(a.date, a.promoter, a.campaignType) < std::tie(b.date, b.promoter, b.campaignType);
        });
        return days;
    }

    void writeSamples()
    {
        Inserter samples(db_, QStringLiteral("Amostras"),
                         {QStringLiteral("Amostra_ID"), QStringLiteral("Data"), QStringLiteral("Hora"),
                          QStringLiteral("TipoCampanha_ID"), QStringLiteral("Promotor_ID"), QStringLiteral("Ponto_ID"),
                          QStringLiteral("Profundidade")});
        Inserter analyses(db_, QStringLiteral("Analises"),
                          {QStringLiteral("Amostra_ID"), QStringLiteral("Parametro_ID"), QStringLiteral("Valor"),
                           QStringLiteral("Metodo_ID"), QStringLiteral("Laboratorio_ID")});

        const std::vector<SamplingDay> days = samplingDays();
        const int total = static_cast<int>(days.size());
        // Progress is reported as (days written, days in all), starting at 0 and ending at total.
        if (progress_)
            progress_(0, total);
        bool gappyDone = false;
        bool repeatDone = false;
        int sampleId = 1;
        for (int d = 0; d < total; ++d) {
            const SamplingDay& day = days.at(static_cast<std::size_t>(d));
            const PromoterSpec& promoter = promoters().at(static_cast<std::size_t>(day.promoter - 1));
            const std::vector<int>& network = networks_.at(static_cast<std::size_t>(day.promoter - 1));

            // Most stations are visited; a day has at least two samples.
            std::vector<int> visited;
            for (int station : network)
                if (random_.chance(0.8))
                    visited.push_back(station);
            // Tops the visit up to two stations from the network in id order; every network holds
            // at least four.
            for (int station : network) {
                if (visited.size() >= 2)
                    break;
                if (std::find(visited.begin(), visited.end(), station) == visited.end())
                    visited.push_back(station);
            }
            std::sort(visited.begin(), visited.end());

            // Only the first day of each kind qualifies, because the done flags rule out every
            // later one.
            const bool gappyDay =
                !gappyDone && day.promoter == kGappyPromoter && day.campaignType == kGappyCampaignType;
            const bool repeatDay =
                !repeatDone && day.promoter == kRepeatPromoter && day.campaignType == kRepeatCampaignType;
            gappyDone = gappyDone || gappyDay;
            repeatDone = repeatDone || repeatDay;

            // The day starts between 8:00 and 9:59. Each station adds 15 to 44 minutes and each
            // sample after it 2. For example, a start at 8:30 and a station adding 20 give 8:50,
            // then 8:52 and 8:54.
            int minutes = 8 * 60 + random_.below(120);
            int sampleOfDay = 0;
            for (int station : visited) {
                const Point& point = points_.at(static_cast<std::size_t>(station - 1));
                const double maxDepth = point.maxDepth > 0 ? point.maxDepth : 6.0;
                // About one station visit in 25 takes one more sample than samplesPerVisit_.
                const int depths = samplesPerVisit_ + (random_.chance(0.04) ? 1 : 0);
                minutes += 15 + random_.below(30);
                for (int j = 0; j < depths; ++j, minutes += 2) {
                    // A single sample lies near the surface, from 0.2 to the lesser of 2.5 and the
                    // greatest depth. Several are spread down the water column: sample j lies near
                    // (j + 0.5) / depths of the greatest depth, so depth 6 with 3 samples puts the
                    // second between 2.6 and 3.4.
                    double depth = depths == 1 ? random_.between(0.2, std::min(maxDepth, 2.5))
                                               : maxDepth * (j + 0.5 + random_.between(-0.2, 0.2)) / depths;
                    // After rounding to one decimal, no depth is below 0.1.
                    depth = std::max(0.1, roundTo(depth, 1));
                    // One sample in ten gets seconds from 1 to 59; the rest keep :00.
                    const int seconds = random_.chance(0.1) ? 1 + random_.below(59) : 0;
                    // About 1.2% of samples get a Null time and 1.5% a Null depth.
                    const QVariant hora = random_.chance(0.012) ? QVariant() : QVariant(timeText(minutes, seconds));
                    const QVariant profundidade = random_.chance(0.015) ? QVariant() : QVariant(depth);
                    samples.insert({sampleId, day.date, hora, day.campaignType, day.promoter, station, profundidade});

                    for (const char* parameter : promoter.parameters) {
                        // Every second sample of one day lacks an analysis that the others have.
                        if (gappyDay && sampleOfDay % 2 == 1 && qstrcmp(parameter, kGappyParameter) == 0)
                            continue;
                        writeAnalysis(analyses, sampleId, parameter, promoter.laboratory);
                        // The repeated analysis draws its own value, method and laboratory, so the
                        // two rows usually differ.
                        if (repeatDay && sampleOfDay == 0 && qstrcmp(parameter, kRepeatParameter) == 0)
                            writeAnalysis(analyses, sampleId, parameter, promoter.laboratory);
                    }
                    // Sample ids run on across days without gaps. sampleOfDay counts every sample
                    // of the day, the extra depths included.
                    ++sampleId;
                    ++sampleOfDay;
                }
            }
            if (progress_)
                progress_(d + 1, total);
        }
    }

    void writeAnalysis(Inserter& analyses, int sampleId, const char* parameterId, int usualLaboratory)
    {
        const auto& list = parameters();
        // parameterId must be one of parameters(); each promoter spec lists only those.
        const auto spec = std::find_if(list.begin(), list.end(),
                                       [&](const ParameterSpec& p) { return qstrcmp(p.id, parameterId) == 0; });
        const double u = random_.uniform();
        // Skewed parameters cube the draw, which pulls most values toward low: u = 0.5 gives 0.125
        // of the range, which is 500 for the 0 to 4000 of "CF".
        const double value =
            roundTo(spec->low + (spec->high - spec->low) * (spec->skewed ? u * u * u : u), spec->decimals);

        QVariant method;
        const double m = random_.uniform();
        // Below 0.08 the method is Null, and from 0.08 to 0.12 it is the "-" row. Otherwise it is
        // the parameter's usual method nine times in ten, else any of ids 2 to 10, which may be
        // the usual one again.
        if (m >= 0.12)
            method = random_.chance(0.9) ? spec->method : 2 + random_.below(static_cast<int>(methods().size()) - 1);
        else if (m >= 0.08)
            method = 1; // the "-" row named outright
        QVariant laboratory;
        const double l = random_.uniform();
        // The laboratory works likewise: below 0.06 it is Null, up to 0.10 the "-" row, and
        // otherwise the promoter's usual one four times in five, else any of ids 2 to 6.
        if (l >= 0.10)
            laboratory =
                random_.chance(0.8) ? usualLaboratory : 2 + random_.below(static_cast<int>(laboratories().size()) - 1);
        else if (l >= 0.06)
            laboratory = 1;
        analyses.insert({sampleId, text(parameterId), value, method, laboratory});
    }

    Database& db_;
    Generator random_;
    std::function<void(int, int)> progress_;
    int samplesPerVisit_ = 1;
    int years_ = 1;
    std::vector<Point> points_;
    std::vector<std::vector<int>> networks_; // Ponto_ID by promoter
};

} // namespace

void makeDemoDatabase(const QString& path, int scale, const std::function<void(int, int)>& progress)
{
    // The scale is checked before any file is touched. buildSqliteDatabase then refuses an
    // existing path and removes the half-written file if the writer throws.
    if (scale < 1 || scale > kMaxDemoScale)
        throw Error(QStringLiteral("The sample scale must be a whole number from 1 to %1, not %2.")
                        .arg(kMaxDemoScale)
                        .arg(scale));
    // The writer runs inside fill, so the file takes its final name only once every sample has
    // been written.
    buildSqliteDatabase(path, [&](Database& db) { SampleWriter(db, scale, progress).write(); });
}

} // namespace cartolin
