// The reader's order of names: letters first whatever their case and accents, then accents, then
// case; the same under any process locale, and texts that compare equal keep their order.
#include "core/strings/ReadingOrder.h"
#include "ScopedNumericLocale.h"

#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

using namespace cartolin;

namespace {

// Turns this file's UTF-8 literals into QString, so accented names arrive as the reader sees them.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// "São" written with a combining tilde: the same text to a reader, other code points.
const char* const kSaoDecomposed = "Sa\xCC\x83o";

// Compares the characters rather than the pointer, because the const char* that GetParam returns
// need not be this very literal.
bool isC(const char* locale)
{
    return std::string(locale) == "C";
}

// Runs the body once under each process locale; the collator must not follow any of them.
class UnderEachLocale : public ::testing::TestWithParam<const char*> {
  protected:
    // Sets the C library locale and Qt's default locale together. The collator is then tried both
    // under the plain C locale and under a decimal-comma one.
    void SetUp() override
    {
        // setlocale with nullptr only queries the current locale. The result is copied into a
        // std::string because the next setlocale call may overwrite the buffer it points to.
        savedC_ = std::setlocale(LC_ALL, nullptr);
        // A null return means the locale is not available on this machine. ASSERT then stops the
        // test instead of letting it run under the previous locale.
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << GetParam() << " is not installed: scripts/install-deps.sh makes it";
        // Qt's default follows the parameter: C for C, otherwise test::kDecimalCommaQtLocale.
        QLocale::setDefault(QLocale(QString::fromLatin1(isC(GetParam()) ? "C" : test::kDecimalCommaQtLocale)));
    }
    // Restores both locales, so later tests see the process as it was before.
    void TearDown() override
    {
        std::setlocale(LC_ALL, savedC_.c_str());
        QLocale::setDefault(savedQt_);
    }

  private:
    std::string savedC_;
    // A default-constructed QLocale takes the default in force when the fixture is built, which is
    // before SetUp changes it.
    QLocale savedQt_;
};

TEST_P(UnderEachLocale, PairsCompareAsAReaderExpects)
{
    const struct {
        const char* first;
        const char* second;
        int expected; // -1 first comes before, 0 together
        const char* why;
    } cases[] = {
        {"Águeda Lab", "Zinco", -1, "an accented capital stays among its letter"},
        {"Águas do Barlavento", "Águeda Lab", -1, "compared letter by letter past the accent"},
        {"Açude", "Águas", -1, "ç is a c"},
        {"Cádmio", "Condutividade", -1, "á is an a"},
        {"Oxigénio", "pH", -1, "a lower-case initial among the capitals"},
        {"pH", "Potássio", -1, "case does not decide before the letters do"},
        {"Índice biótico", "Jusante", -1, "Í is an I"},
        {"Índice biótico", "Indústria", -1, "the letters decide before the accents"},
        {"Sao", "São", -1, "accents only tell apart names otherwise the same"},
        {"São", "Sapal", -1, "o before p, whatever the tilde"},
        {"azoto", "Azoto", -1, "case last: lower case first"},
        {"Azoto", "Azotó", -1, "accents before case"},
        {"Estação 10", "Estação 2", -1, "digits are read one by one"},
        {"9 Fontes", "Abrantes", -1, "digits before letters"},
        {"Ria Z", "Riacho", -1, "a blank ends a word"},
        {"", "A", -1, "the empty name first"},
        {"São", kSaoDecomposed, 0, "composed or not, one text"},
        {"UMEK", "UMEK", 0, "the same name"},
    };
    const ReadingOrder order;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second + ": " + c.why);
        const int forward = order.compare(q(c.first), q(c.second));
        const int backward = order.compare(q(c.second), q(c.first));
        // (x > 0) - (x < 0) reduces any compare result to -1, 0 or 1, so only the sign is checked.
        // Checking both directions catches an order that holds one way only, or a 0 on one side
        // only.
        EXPECT_EQ((forward > 0) - (forward < 0), c.expected);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.expected);
    }
}

TEST_P(UnderEachLocale, ListSortsIntoTheReadersOrder)
{
    // Already in the reader's order; two other starting orders are sorted and must both land here.
    const QStringList expected = {q("10 Fontes"),
                                  q("2 Rios"),
                                  q("Açude"),
                                  q("Águas do Barlavento"),
                                  q("Águeda Lab"),
                                  q("Alqueva"),
                                  q("azoto"),
                                  q("Azoto amoniacal"),
                                  q("Cádmio"),
                                  q("Condutividade"),
                                  q("Índice biótico"),
                                  q("Indústria"),
                                  q("Oxigénio dissolvido"),
                                  q("pH"),
                                  q("Salinidade"),
                                  q("Sao Tome"),
                                  q("São Tomé"),
                                  q("Zinco")};
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    QStringList byCodePoint = expected; // the order SQLite's ORDER BY gives
    std::sort(byCodePoint.begin(), byCodePoint.end());
    // If code-point sorting happened to give the reader's order, sorting byCodePoint would prove
    // nothing, so the test refuses to go on.
    ASSERT_NE(byCodePoint, expected);
    // texts is a fresh copy on each pass, so sorting it leaves reversed and byCodePoint as they
    // were built.
    for (QStringList texts : {reversed, byCodePoint}) {
        sortForReaders(texts);
        EXPECT_EQ(texts, expected);
    }
}

// The name generator gives the two instances readable suffixes, C and pt_PT, instead of indices.
INSTANTIATE_TEST_SUITE_P(ProcessLocales, UnderEachLocale, ::testing::Values("C", test::kDecimalCommaLocale),
                         [](const auto& locale) { return std::string(isC(locale.param) ? "C" : "pt_PT"); });

// Runs outside the locale fixture, under whatever locale the process has.
TEST(ReadingOrder, TextsThatCompareEqualKeepTheirOrder)
{
    const QString composed = q("São");
    const QString decomposed = q(kSaoDecomposed);
    QStringList texts = {q("Zinco"), decomposed, q("Sao"), composed, q("Açude")};
    sortForReaders(texts);
    // Sao comes first, then the two São spellings in their given order. They compare equal, so a
    // stable sort must not swap them.
    EXPECT_EQ(texts, (QStringList{q("Açude"), q("Sao"), decomposed, composed, q("Zinco")}));
    // QString's == compares code points, so the two spellings are seen not to trade places.

    texts = {composed, q("Zinco"), decomposed};
    // The decomposed spelling now comes second, and it must stay second.
    sortForReaders(texts);
    EXPECT_EQ(texts, (QStringList{composed, decomposed, q("Zinco")}));
}

} // namespace
