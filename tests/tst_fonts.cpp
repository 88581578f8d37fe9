// SPDX-License-Identifier: MIT
// The embedded faces: the window's texts and hints are all in them and are drawn from them, the
// whole CJK faces stay closed while the window shows only its own texts, and a character from
// outside still finds a system face.

#include "fonts.h"
#include "look.h"
#include "console.h"
#include "monitorfrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

using namespace pelx;

namespace {

// Every text a widget of the window shows: captions, titles, field texts, list entries, tooltips.
QStringList WidgetTexts(const QWidget *w)
{
    QStringList texts{w->toolTip()};
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        texts << b->text();
    if (const auto *l = qobject_cast<const QLabel *>(w))
        texts << l->text();
    if (const auto *g = qobject_cast<const QGroupBox *>(w))
        texts << g->title();
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        texts << e->text() << e->placeholderText();
    if (const auto *c = qobject_cast<const QComboBox *>(w)) {
        for (int i = 0; i < c->count(); ++i)
            texts << c->itemText(i);
    }
    texts.removeAll(QString());
    return texts;
}

// The texts of the window and the hints it gives when every button is clicked, once with the
// start values and once with every field out of range, with no port that opens.
QStringList WindowTexts()
{
    qputenv("PELX_COM1", "/dev/pelx-fonts-test-no-such-device");
    Console console;
    Monitorfrm &w = console.window();
    QStringList texts;
    const QList<QWidget *> widgets = w.findChildren<QWidget *>();
    for (const QWidget *child : widgets)
        texts << WidgetTexts(child);
    QSignalSpy hints(&w, &Monitorfrm::hintShown);
    for (const QString &value : {QString(), QStringLiteral("99999")}) {
        if (!value.isEmpty()) {
            for (QLineEdit *field : w.findChildren<QLineEdit *>())
                field->setText(value);
        }
        for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
            b->click();
    }
    for (const QList<QVariant> &hint : std::as_const(hints))
        texts << hint.at(1).toString();
    qunsetenv("PELX_COM1");
    return texts;
}

// The family of each glyph run of `text` drawn in `font`, with "!" before it for a run that holds
// a glyph its face does not have.
QStringList DrawnWith(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        families << (run.glyphIndexes().contains(0) ? QLatin1Char('!') + family : family);
    }
    return families;
}

// Whether `family` is one of `families`; the font database may report a registered face's family
// in lower case.
bool Among(const QString &family, const QStringList &families)
{
    return families.contains(family, Qt::CaseInsensitive);
}

} // namespace

class tst_Fonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: any text drawn before it could have opened a whole face.
    void showingTheWindowLeavesTheWholeFacesClosed();
    void subsetsAreNamedApartAndHaveBothWeights();
    void everyWindowTextIsInEverySubset();
    void theWindowDrawsFromTheSubsets();
    void charactersFromOutsideFallBack_data();
    void charactersFromOutsideFallBack();

private:
    fonts::Subsets m_subsets;
};

void tst_Fonts::initTestCase()
{
    m_subsets = fonts::RegisterSubsets();
    QVERIFY(!m_subsets.serif.isEmpty());
    QVERIFY(!m_subsets.sans.isEmpty());
}

void tst_Fonts::showingTheWindowLeavesTheWholeFacesClosed()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("this system shows no memory map");
    {
        Console console;
        Monitorfrm &w = console.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shown = w.grab().toImage(); // every control painted with its texts
        QVERIFY(!shown.isNull());
    }
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("CJK"), "a whole CJK face was opened for the window's own texts");
}

void tst_Fonts::subsetsAreNamedApartAndHaveBothWeights()
{
    for (const QString &family : {m_subsets.serif, m_subsets.sans}) {
        QVERIFY2(!family.contains(QLatin1String("Noto")) && !family.contains(QLatin1String("Source")),
                 qPrintable(family));
    }
    QVERIFY(m_subsets.serif != m_subsets.sans);
    const QStringList styles = QFontDatabase::styles(m_subsets.serif);
    QVERIFY2(styles.contains(QLatin1String("Regular")) && styles.contains(QLatin1String("Bold")),
             qPrintable(styles.join(QLatin1Char(','))));
}

void tst_Fonts::everyWindowTextIsInEverySubset()
{
    const QStringList texts = WindowTexts();
    QVERIFY(texts.size() > 50);
    QVERIFY2(texts.filter(QStringLiteral("范围")).size() > 0, "no range hint was shown");

    QFont serifBold(m_subsets.serif);
    serifBold.setBold(true);
    for (const QFont &font : {QFont(m_subsets.serif), serifBold, QFont(m_subsets.sans)}) {
        const QRawFont face = QRawFont::fromFont(font);
        QVERIFY2(Among(face.familyName(), {font.family()}) && face.weight() == font.weight(),
                 qPrintable(face.familyName() + QLatin1Char(' ') + face.styleName()));
        QStringList missing;
        for (const QString &text : texts) {
            for (const QChar c : text) {
                if (!c.isSpace() && !face.supportsCharacter(c))
                    missing << QStringLiteral("U+%1 in \"%2\"").arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(text);
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(face.styleName() + QLatin1String(": ") + missing.join(QLatin1String("; "))));
    }
}

void tst_Fonts::theWindowDrawsFromTheSubsets()
{
    Console console;
    Monitorfrm &w = console.window();
    QStringList wrong;
    const QList<QWidget *> widgets = w.findChildren<QWidget *>();
    for (const QWidget *child : widgets) {
        QFont bold = child->font();
        bold.setBold(true);
        // The widget's own face (for Latin in the default face) and the subsets, nothing else.
        const QStringList allowed{QFontInfo(child->font()).family(), m_subsets.serif, m_subsets.sans};
        for (const QString &text : WidgetTexts(child)) {
            for (const QFont &font : {child->font(), bold}) {
                for (const QString &family : DrawnWith(text, font)) {
                    if (!Among(family, allowed))
                        wrong << QStringLiteral("%1 \"%2\": %3").arg(child->objectName(), text, family);
                }
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
}

void tst_Fonts::charactersFromOutsideFallBack_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addRow("宋体") << look::SongTi(10.5);
    QTest::addRow("宋体 bold") << look::SongTi(14.25, true);
    QTest::addRow("default face") << look::DefaultFont();
}

void tst_Fonts::charactersFromOutsideFallBack()
{
    QFETCH(QFont, font);
    // "确定" is the window's; "龘" and "鑫" are in no text of it.
    const QStringList families = DrawnWith(QStringLiteral("确定龘鑫"), font);
    QVERIFY2(!families.isEmpty(), "nothing was drawn");
    for (const QString &family : families)
        QVERIFY2(!family.startsWith(QLatin1Char('!')), qPrintable(families.join(QLatin1Char(','))));
    const QStringList subsets{m_subsets.serif, m_subsets.sans};
    QVERIFY2(std::any_of(families.cbegin(), families.cend(),
                         [&](const QString &f) { return Among(f, subsets); }),
             qPrintable(families.join(QLatin1Char(','))));
    QVERIFY2(std::any_of(families.cbegin(), families.cend(),
                         [&](const QString &f) { return !Among(f, subsets); }),
             qPrintable(families.join(QLatin1Char(','))));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_Fonts t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_fonts.moc"
