/*
 * Turns shape and field names into names that can stand as XML tags and URL words. A name that is
 * already plain is kept as it is; any other goes through plainLetters, which folds accents, spells
 * out '%' and '+' and makes every other character '_'. servedLayerName adds the first 8 hex digits
 * of the name's SHA-1 to set it apart from other names. fieldAliases instead adds "_2", "_3" and
 * so on until the alias matches no field name and no earlier alias.
 */
#include "core/output/MapNames.h"

#include "core/strings/StringFunctions.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace cartolin {

namespace {

// The plain letters of text: accents folded, the signs chemistry names hold spelled out, anything
// else '_', and '_' first when it would not begin with a letter.
QString plainLetters(const QString& text)
{
    QString out;
    // Accents are folded first, so "á" yields "a" rather than '_'.
    for (const QChar c : SF_unAccent(text)) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("_pct");
        else if (c == QLatin1Char('+'))
            out += QStringLiteral("_plus");
        else if (c.unicode() < 128 &&
                 (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            out += c;
        else
            out += QLatin1Char('_');
    }
    // "2m" becomes "_2m" and an empty text becomes "_", so that the result can open an XML tag.
    if (out.isEmpty() || !(out.at(0).unicode() < 128 && (out.at(0).isLetter() || out.at(0) == QLatin1Char('_'))))
        out.prepend(QLatin1Char('_'));
    return out;
}

} // namespace

bool isPlainName(const QString& text)
{
    // Static, so the pattern is compiled once for every call.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return plain.match(text).hasMatch();
}

QString servedLayerName(const QString& shapeName)
{
    if (isPlainName(shapeName))
        return shapeName;
    // The code comes from the name's UTF-8 bytes alone, so another run gives the same layer name
    // for the same shape.
    const QByteArray code = QCryptographicHash::hash(shapeName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return plainLetters(shapeName) + QLatin1Char('_') + QString::fromLatin1(code);
}

QHash<QString, QString> fieldAliases(const QStringList& fields)
{
    QStringList taken = fields;
    QHash<QString, QString> aliases;
    for (const QString& field : fields) {
        if (isPlainName(field))
            continue;
        const QString base = plainLetters(field);
        QString alias = base;
        // Case is ignored in this check; with the fields "OD%" and "OD_pct", "OD%" gets
        // "OD_pct_2", because "OD_pct" is already a field.
        for (int n = 2; taken.contains(alias, Qt::CaseInsensitive); ++n)
            alias = base + QLatin1Char('_') + QString::number(n);
        // Later fields must also avoid this alias.
        taken << alias;
        aliases.insert(field, alias);
    }
    return aliases;
}

} // namespace cartolin
