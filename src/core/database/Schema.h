/*
 * Holds every name as a QLatin1String constant in two namespaces, table and column, so a statement
 * and the code that reads its rows spell each name the same way. A column constant stands for that
 * column in every table that has one. table::all() is the one place that gives the tables an
 * order.
 */
#pragma once

#include <QLatin1String>
#include <QStringList>

// The tables and columns of a Brinestore database that the program reads and writes, named once.
// Statements are built from these names; columns the program does not name may exist and are ignored.
namespace cartolin::table {
inline constexpr QLatin1String Sistemas{"Sistemas"};
inline constexpr QLatin1String Promotores{"Promotores"};
inline constexpr QLatin1String Sistemas_Promotores{"Sistemas_Promotores"};
inline constexpr QLatin1String TiposCampanha{"TiposCampanha"};
inline constexpr QLatin1String Promotores_Campanhas{"Promotores_Campanhas"};
inline constexpr QLatin1String Parametros{"Parametros"};
inline constexpr QLatin1String Params_Promotores{"Params_Promotores"};
inline constexpr QLatin1String Metodos{"Metodos"};
inline constexpr QLatin1String Laboratorios{"Laboratorios"};
inline constexpr QLatin1String TiposShape{"TiposShape"};
inline constexpr QLatin1String Pontos{"Pontos"};
inline constexpr QLatin1String Amostras{"Amostras"};
inline constexpr QLatin1String Analises{"Analises"};
inline constexpr QLatin1String Shapes{"Shapes"};
inline constexpr QLatin1String Params_Shapes{"Params_Shapes"};
inline constexpr QLatin1String ShapesCampanhas{"ShapesCampanhas"};

// Every table, in the order a copy of the database creates them.
inline QStringList all()
{
    // Built anew on each call from the constants above, so a new table constant takes part only
    // once it is listed here. Link tables such as Sistemas_Promotores come after both tables they
    // join, and Analises comes after Amostras, Parametros, Metodos and Laboratorios, whose ids its
    // rows name.
    return {Sistemas,
            Promotores,
            Sistemas_Promotores,
            TiposCampanha,
            Promotores_Campanhas,
            Parametros,
            Params_Promotores,
            Metodos,
            Laboratorios,
            TiposShape,
            Pontos,
            Amostras,
            Analises,
            Shapes,
            Params_Shapes,
            ShapesCampanhas};
}
} // namespace cartolin::table

namespace cartolin::column {
// Names that several tables share are one constant each: Promotores, TiposCampanha, Parametros and
// Pontos all carry a Nome column, written through the same name.
inline constexpr QLatin1String Sistema_ID{"Sistema_ID"};
inline constexpr QLatin1String Sistema_Nome{"Sistema_Nome"};
inline constexpr QLatin1String Sistema_Abreviatura{"Sistema_Abreviatura"};
inline constexpr QLatin1String Promotor_ID{"Promotor_ID"};
inline constexpr QLatin1String Nome{"Nome"};
inline constexpr QLatin1String TipoCampanha_ID{"TipoCampanha_ID"};
inline constexpr QLatin1String Abreviatura{"Abreviatura"};
// In the rows the sample maker writes, Parametro_ID holds a short text such as "pH" or "NO3", not
// a number.
inline constexpr QLatin1String Parametro_ID{"Parametro_ID"};
inline constexpr QLatin1String Unidades{"Unidades"};
inline constexpr QLatin1String Metodo_ID{"Metodo_ID"};
inline constexpr QLatin1String Metodo_Nome{"Metodo_Nome"};
inline constexpr QLatin1String Laboratorio_ID{"Laboratorio_ID"};
inline constexpr QLatin1String Laboratorio_Abreviatura{"Laboratorio_Abreviatura"};
inline constexpr QLatin1String TipoShape_ID{"TipoShape_ID"};
inline constexpr QLatin1String TipoShape{"TipoShape"};
inline constexpr QLatin1String Ponto_ID{"Ponto_ID"};
inline constexpr QLatin1String Latitude{"Latitude"};
inline constexpr QLatin1String Longitude{"Longitude"};
inline constexpr QLatin1String LatitudeMilitar{"LatitudeMilitar"};
inline constexpr QLatin1String LongitudeMilitar{"LongitudeMilitar"};
inline constexpr QLatin1String ProfundidadeMaxima{"ProfundidadeMaxima"};
inline constexpr QLatin1String Amostra_ID{"Amostra_ID"};
inline constexpr QLatin1String Data{"Data"};
// Hora holds the sampling time, which minuteOfDay reads whether it is text, a QTime or a
// date-time.
inline constexpr QLatin1String Hora{"Hora"};
inline constexpr QLatin1String Profundidade{"Profundidade"};
inline constexpr QLatin1String Valor{"Valor"};
inline constexpr QLatin1String Shape_ID{"Shape_ID"};
inline constexpr QLatin1String NomeShape{"NomeShape"};
inline constexpr QLatin1String DataIntroducao{"DataIntroducao"};
} // namespace cartolin::column
