// SPDX-License-Identifier: MIT
#include "fieldconversions.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace pelx;

// Pins down how typed text becomes a double, how a double narrows to a byte or a 16-bit integer,
// and how numbers turn back into decimal or hexadecimal text. Qt Test runs each slot that has a
// twin ending in _data once per row of that twin's table, and QFETCH picks the values up by column
// name, so names and types must agree on both sides. The slots share no state and need no order.
// The read-back test joins two conversions, feeding the text from DecimalText to ParseNumber.
class tst_FieldConversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseNumber_data();
    void parseNumber();
    void parseNumberOutOfDoubleRange();
    void toByte_data();
    void toByte();
    void toInt16_data();
    void toInt16();
    void decimalText_data();
    void decimalText();
    void decimalTextReadsBack_data();
    void decimalTextReadsBack();
    void hexText();
};

// The rows fix a lenient grammar: blanks are skipped wherever they stand, reading stops at the
// first character that does not fit, and what was read so far counts. Text with nothing readable
// gives 0 rather than an error, so a caller cannot tell "abc" from "0" by the result.
void tst_FieldConversions::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::addRow("integer") << "3" << 3.0;
    QTest::addRow("empty") << "" << 0.0;
    QTest::addRow("letters") << "abc" << 0.0;
    QTest::addRow("leading blanks tabs line feeds") << " \t\n 4" << 4.0;
    QTest::addRow("trailing blanks") << "4  " << 4.0;
    QTest::addRow("blanks inside") << "1 6 0 0" << 1600.0;
    QTest::addRow("fraction") << "1.8" << 1.8;
    QTest::addRow("point first") << ".5" << 0.5;
    QTest::addRow("point last") << "5." << 5.0;
    QTest::addRow("point alone") << "." << 0.0;
    QTest::addRow("negative half") << "-0.5" << -0.5;
    QTest::addRow("second point stops") << "1.2.3" << 1.2;
    QTest::addRow("comma is no decimal separator") << "1,5" << 1.0;
    QTest::addRow("negative") << "-1" << -1.0;
    QTest::addRow("plus") << "+7" << 7.0;
    QTest::addRow("sign alone") << "-" << 0.0;
    QTest::addRow("two signs") << "--5" << 0.0;
    // The skipping of blanks also holds between sign and digits, so this is -5, whereas a second
    // sign ends the number before any digit.
    QTest::addRow("sign then blank") << "- 5" << -5.0;
    QTest::addRow("stops at letter") << "12abc" << 12.0;
    QTest::addRow("exponent") << "1e3" << 1000.0;
    QTest::addRow("exponent upper case") << "2.5E2" << 250.0;
    QTest::addRow("fraction with exponent") << "2.5e1" << 25.0;
    QTest::addRow("negative exponent") << "15e-1" << 1.5;
    // An exponent mark counts only when digits follow it; otherwise the mantissa stands alone and
    // 7 is kept.
    QTest::addRow("exponent without digits") << "7e" << 7.0;
    QTest::addRow("exponent sign without digits") << "7e+" << 7.0;
    QTest::addRow("exponent alone") << "e5" << 0.0;
    QTest::addRow("hex") << "&H3" << 3.0;
    QTest::addRow("hex lower case") << "&hff" << 255.0;
    QTest::addRow("hex after blanks") << "  &H1F" << 31.0;
    QTest::addRow("hex stops at non-digit") << "&H1G" << 1.0;
    // Hexadecimal input does not wrap or turn negative at 16 bits: 1 followed by four zeros is 16
    // to the 4th, 65536.
    QTest::addRow("hex past 16 bits") << "&H10000" << 65536.0;
    QTest::addRow("hex without digits") << "&H" << 0.0;
    QTest::addRow("octal") << "&O17" << 15.0;
    QTest::addRow("octal 777") << "&o777" << 511.0;
    QTest::addRow("octal stops at 8") << "&O18" << 1.0;
    QTest::addRow("octal without digits") << "&O" << 0.0;
    QTest::addRow("ampersand alone") << "&" << 0.0;
    QTest::addRow("ampersand other letter") << "&X1" << 0.0;
    // Unicode classes these characters as digits, so a parser that asked QChar::isDigit would
    // accept them; only ASCII digits may count.
    QTest::addRow("full-width digits are no digits") << QStringLiteral("１２") << 0.0;
    QTest::addRow("long digit string") << QString(400, u'0') + QStringLiteral("42") << 42.0;
    // The exponent alone is far out of range, the digits bring the value back into it.
    QTest::addRow("long mantissa, exponent far below")
        << QStringLiteral("1") + QString(200000, u'0') + QStringLiteral("e-199990") << 1e10;
    // The 1 stands at decimal place 200001, so the value is 1e-200001 times 1e200010, which is
    // 1e9.
    QTest::addRow("long fraction, exponent far above")
        << QStringLiteral("0.") + QString(200000, u'0') + QStringLiteral("1e200010") << 1e9;
}

void tst_FieldConversions::parseNumber()
{
    // QCOMPARE allows doubles a tiny relative difference, but an expected 0 is met only by an
    // exact zero.
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(ParseNumber(text), expected);
}

void tst_FieldConversions::parseNumberOutOfDoubleRange()
{
    // Too large a value becomes infinity with its sign kept, and too small a one becomes 0.
    QCOMPARE(ParseNumber(u"1e400"), std::numeric_limits<double>::infinity());
    QCOMPARE(ParseNumber(u"-1e400"), -std::numeric_limits<double>::infinity());
    QCOMPARE(ParseNumber(QStringLiteral("1") + QString(400, u'0')),
             std::numeric_limits<double>::infinity());
    QCOMPARE(ParseNumber(u"1e-400"), 0.0);
    QCOMPARE(ParseNumber(u"0.0001e-400"), 0.0);
    // The exponent itself does not fit a signed 64-bit integer, so collecting its digits must not
    // overflow into a small or negative one.
    QCOMPARE(ParseNumber(u"1e99999999999999999999"), std::numeric_limits<double>::infinity());
    QVERIFY(std::isinf(ParseNumber(QStringLiteral("&H") + QString(400, u'F'))));
}

void tst_FieldConversions::toByte_data()
{
    QTest::addColumn<double>("x");
    // A byte is never negative, which leaves -1 free to mark an empty result.
    QTest::addColumn<int>("expected"); // -1: out of range

    QTest::addRow("zero") << 0.0 << 0;
    QTest::addRow("top") << 255.0 << 255;
    QTest::addRow("above") << 256.0 << -1;
    QTest::addRow("negative") << -1.0 << -1;
    QTest::addRow("half to even down") << 2.5 << 2;
    QTest::addRow("half to even up") << 3.5 << 4;
    QTest::addRow("just below top half") << 255.49 << 255;
    // Rounding comes before the range check: 255.5 goes to the even 256 and is refused, while -0.5
    // below goes to 0 and is accepted.
    QTest::addRow("top half rounds up out") << 255.5 << -1;
    QTest::addRow("minus half rounds to zero") << -0.5 << 0;
    QTest::addRow("minus 0.6") << -0.6 << -1;
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << -1;
    // NaN compares false with both limits, so a check that only rejects values below 0 or above
    // 255 would let it through.
    QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << -1;
}

void tst_FieldConversions::toByte()
{
    QFETCH(double, x);
    QFETCH(int, expected);
    const auto b = ToByte(x);
    QCOMPARE(b.has_value(), expected >= 0);
    if (b)
        QCOMPARE(int(*b), expected);
}

void tst_FieldConversions::toInt16_data()
{
    QTest::addColumn<double>("x");
    // Negative results are valid here, so validity needs its own column; expected is ignored when
    // it is false.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");

    QTest::addRow("top") << 32767.0 << true << 32767;
    QTest::addRow("bottom") << -32768.0 << true << -32768;
    QTest::addRow("above") << 32768.0 << false << 0;
    QTest::addRow("below") << -32769.0 << false << 0;
    QTest::addRow("half to even") << 180.5 << true << 180;
    QTest::addRow("top half") << 32767.5 << false << 0;
    // The even neighbour of -32768.5 is -32768, still in range, whereas 32767.5 above rounds to
    // 32768 and falls out.
    QTest::addRow("bottom half") << -32768.5 << true << -32768;
    QTest::addRow("angle 1.8 x 100") << 1.8 * 100 << true << 180;
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << false << 0;
}

void tst_FieldConversions::toInt16()
{
    QFETCH(double, x);
    QFETCH(bool, valid);
    QFETCH(int, expected);
    const auto v = ToInt16(x);
    QCOMPARE(v.has_value(), valid);
    if (v)
        QCOMPARE(int(*v), expected);
}

// The text keeps at most fifteen significant digits, drops trailing zeros and never uses an
// exponent, whatever the size of the number.
void tst_FieldConversions::decimalText_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");

    QTest::addRow("integer") << 180.0 << "180";
    QTest::addRow("fraction") << 1.8 << "1.8";
    QTest::addRow("half") << 0.5 << "0.5";
    QTest::addRow("zero") << 0.0 << "0";
    // Negative zero must not show its sign.
    QTest::addRow("negative zero") << -0.0 << "0";
    QTest::addRow("byte over 100") << 255 / 100.0 << "2.55";
    QTest::addRow("one hundredth") << 1 / 100.0 << "0.01";
    QTest::addRow("24-bit") << 16777215.0 << "16777215";
    QTest::addRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::addRow("small, no exponent") << 0.000125 << "0.000125";
    QTest::addRow("negative") << -2.25 << "-2.25";
    QTest::addRow("15 significant digits") << 1.0 / 3 << "0.333333333333333";
}

void tst_FieldConversions::decimalText()
{
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(DecimalText(x), expected);
}

void tst_FieldConversions::decimalTextReadsBack_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected"); // empty: only the reading back is checked

    constexpr double largest = std::numeric_limits<double>::max();
    // Fifteen digits and 294 zeros make 1.79769313486231e308. The largest double is about
    // 1.7976931348623157e308, and rounding it to the nearest fifteen digits would end in 232,
    // above what a double can hold.
    const QString largestText = QStringLiteral("179769313486231") + QString(294, u'0');
    QTest::addRow("largest double") << largest << largestText;
    QTest::addRow("largest double, negative") << -largest << u'-' + largestText;
    QTest::addRow("one below the largest") << std::nextafter(largest, 0.0) << largestText;
    // Thirteen f digits and an 8 are 53 one bits, a full double mantissa; with 242 zeros that
    // makes 256 hex digits, or 1024 bits, exactly the largest double.
    QTest::addRow("largest from hex digits")
        << ParseNumber(QStringLiteral("&Hfffffffffffff8") + QString(242, u'0')) << largestText;
    // 1.797693134862315e308 and below round down to fifteen digits as they always did.
    QTest::addRow("below the rounding edge") << 1.7976931348623149e308 << largestText;
    QTest::addRow("smallest normal") << std::numeric_limits<double>::min() << QString();
    QTest::addRow("smallest subnormal")
        << std::numeric_limits<double>::denorm_min()
        << QStringLiteral("0.") + QString(323, u'0') + QStringLiteral("494065645841247");
    QTest::addRow("largest subnormal")
        << std::nextafter(std::numeric_limits<double>::min(), 0.0) << QString();
}

// Every finite number's text reads back finite, within the fifteen digits it keeps: near the
// largest double, fifteen digits rounded up would read back as infinity.
void tst_FieldConversions::decimalTextReadsBack()
{
    QFETCH(double, x);
    QFETCH(QString, expected);
    const QString text = DecimalText(x);
    if (!expected.isEmpty())
        QCOMPARE(text, expected);
    const double back = ParseNumber(text);
    // Only the first characters are shown on failure, since the text can run to hundreds of
    // digits.
    QVERIFY2(std::isfinite(back), qPrintable(text.left(20)));
    // The bound is relative, to allow for the dropped digits. For the smallest subnormal it
    // underflows to 0, so that value must read back exactly.
    QVERIFY2(
        std::fabs(back - x) <= std::fabs(x) * 1e-14,
        qPrintable(QStringLiteral("%1 read back as %2").arg(x, 0, 'g', 17).arg(back, 0, 'g', 17)));
}

// Upper-case digits without prefix or padding: 0x0F gives "F", not "0F", yet zero still gives one
// digit.
void tst_FieldConversions::hexText()
{
    QCOMPARE(HexText(0x0F), QStringLiteral("F"));
    QCOMPARE(HexText(0x00), QStringLiteral("0"));
    QCOMPARE(HexText(0xEF), QStringLiteral("EF"));
    QCOMPARE(HexText(0x10), QStringLiteral("10"));
}

// No application object is created, as these conversions are tested without a window or event
// loop.
QTEST_APPLESS_MAIN(tst_FieldConversions)
#include "tst_fieldconversions.moc"
