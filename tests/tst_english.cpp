// SPDX-License-Identifier: MIT
// The window in English, as --lang en shows it: every caption is English, and fits the control it
// stands on at the window's fixed sizes. Nothing asked for, the window is Chinese, whatever the
// locale (this runs under an English one). What the English window sends is tested in
// tst_englishframes.cpp.

#include "caption.h"
#include "console.h"
#include "controltable.h"
#include "facebutton.h"
#include "formbinding.h"
#include "language.h"
#include "look.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "portlisting.h"
#include "quiettime.h"
#include "startblock.h"
#include "tracetext.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

// The text a control shows as its caption, or nothing for a control without one.
std::optional<QString> captionOf(const QWidget *c)
{
    if (const auto *b = qobject_cast<const QAbstractButton *>(c))
        return b->text();
    if (const auto *l = qobject_cast<const QLabel *>(c))
        return l->text();
    if (const auto *g = qobject_cast<const QGroupBox *>(c))
        return g->title();
    if (const auto *combo = qobject_cast<const QComboBox *>(c))
        return combo->currentText();
    return std::nullopt;
}

bool hasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

// The lines `text` takes when wrapped at `width` in `font`, as the window's captions and
// buttons wrap: at word boundaries, a word wider than the width staying whole on its line.
QStringList wrappedLines(const QString &text, const QFont &font, qreal width, qreal *widest)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    *widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
        *widest = std::max(*widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return lines;
}

// Why `text` does not fit the control `c`, or nothing when it fits. Sizes in pixels.
std::optional<QString> misfit(QWidget *c, const QString &text)
{
    const QFont font = c->font();
    const QFontMetricsF fm(font);
    qreal width = 0;  // across: the widest line
    qreal height = 0; // down: to the ink of the last line
    QSizeF room = c->size();
    if (qobject_cast<Caption *>(c)) {
        // From the top-left corner, a line every 1.2 em, each baseline placed as Caption does.
        const QStringList lines = wrappedLines(text, font, c->width(), &width);
        const qreal em = QFontInfo(font).pixelSize();
        const qreal baseline = 0.1 * em + em * fm.ascent() / (fm.ascent() + fm.descent());
        height = qreal(lines.size() - 1) * 1.2 * em + baseline +
                 std::max(0.0, fm.tightBoundingRect(lines.last()).bottom());
    } else if (qobject_cast<FaceButton *>(c)) {
        // Wrapped and centred inside the 2-pixel frame.
        room -= QSizeF(4, 4);
        const QStringList lines = wrappedLines(text, font, room.width(), &width);
        height = qreal(lines.size()) * fm.height();
    } else if (auto *g = qobject_cast<QGroupBox *>(c)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = text;
        opt.subControls = QStyle::SC_GroupBoxLabel;
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        room = QSizeF(g->width() - label.left() - 4, label.height()); // the frame's corner
        width = fm.horizontalAdvance(text);
        height = fm.tightBoundingRect(text).height(); // the face's own line is taller than its ink
    } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        room = combo->style()
                   ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
                   .size();
        width = fm.horizontalAdvance(text);
        height = fm.tightBoundingRect(text).height();
    } else {
        return QStringLiteral("%1: a caption on a control of no known kind").arg(c->objectName());
    }
    if (width <= room.width() && height <= room.height())
        return std::nullopt;
    return QStringLiteral("\"%1\" needs %2 x %3, %4 has %5 x %6")
        .arg(text)
        .arg(width, 0, 'f', 1)
        .arg(height, 0, 'f', 1)
        .arg(c->objectName())
        .arg(room.width())
        .arg(room.height());
}

} // namespace

class tst_English : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanupTestCase();
    void chineseUnlessAsked();
    void everyCaptionEnglishAndFitting();
    void plainQuotesInEveryEnglishText();
    void parameterBlockTraced();

private:
    static void english() { QVERIFY(language::Install(QStringLiteral("en"))); }
};

void tst_English::init()
{
    // Nothing asked for: the Chinese texts, though the locale is English.
    QCOMPARE(QLocale::system().language(), QLocale::English);
    QVERIFY(language::Install(language::Requested(QString(), QString())));
}

void tst_English::cleanupTestCase()
{
    language::Install(QString::fromLatin1(language::kSource));
}

void tst_English::chineseUnlessAsked()
{
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("PELX-RS485上位机调试软件"));
    for (const ControlRow &row : kControls) {
        if (!row.caption)
            continue;
        const auto *c = w.findChild<QWidget *>(QString::fromLatin1(row.name));
        QVERIFY2(c, row.name);
        const std::optional<QString> caption = captionOf(c);
        if (caption) // text boxes hold values, which no language changes
            QCOMPARE(*caption, QString::fromUtf8(row.caption));
    }
    // Qt's own texts are Chinese in the Chinese window: the fields' context menus.
    const std::unique_ptr<QMenu> fieldMenu(ui.Text1->createStandardContextMenu());
    for (const QAction *a : fieldMenu->actions())
        QVERIFY2(a->isSeparator() || hasChinese(a->text()), qPrintable(a->text()));
}

// The trace names the block's values one by one, in the order the decoder read them, by the
// names the hints give them, with their units.
void tst_English::parameterBlockTraced()
{
    english();
    QCOMPARE(TraceText::chunk(StartParameterBlock(), false),
             u"parameter block: Subdivision 8, Step angle 1.8, Distance 1600, Direction Forward, "
             u"Start frequency 50, Ramp frequency 20 Hz, Speed 200 RPM, Run mode value 0, "
             u"Stop mode value 1, Power-on homing value 0, Mode 5 value 0, Device ID 1"_s);
}

void tst_English::everyCaptionEnglishAndFitting()
{
    english();
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.windowTitle().isEmpty() && !hasChinese(w.windowTitle()));

    QStringList misfits;
    for (const ControlRow &row : kControls) {
        QWidget *c = w.findChild<QWidget *>(QString::fromLatin1(row.name));
        QVERIFY2(c, row.name);
        const std::optional<QString> caption = captionOf(c);
        if (!caption)
            continue;
        // The values in the text boxes are numbers in either language; captions are English.
        QVERIFY2(!caption->isEmpty(), row.name);
        QVERIFY2(!hasChinese(*caption), qPrintable(*caption));
        QStringList shown{*caption};
        if (auto *combo = qobject_cast<QComboBox *>(c)) {
            QCOMPARE(combo->count(), 2);
            shown = {combo->itemText(0), combo->itemText(1)};
        }
        for (const QString &text : shown)
            if (const auto why = misfit(c, text))
                misfits << *why;
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(u'\n')));

    // The texts around the controls are English too: a hint, the context menu, the log's menu
    // and the port field's tooltip.
    ui.Command6->click(); // no port yet
    QVERIFY(!w.lastHint().isEmpty() && !hasChinese(w.lastHint()));
    const std::unique_ptr<QMenu> menu = console.actions().contextMenu();
    for (const QAction *a : menu->actions())
        QVERIFY2(!hasChinese(a->text()), qPrintable(a->text()));
    QCOMPARE(ui.Text16->accessibleName(), QStringLiteral("Received data"));
    // Qt's own texts stay Qt's English: the fields' context menus.
    const std::unique_ptr<QMenu> fieldMenu(ui.Text1->createStandardContextMenu());
    for (const QAction *a : fieldMenu->actions())
        QVERIFY2(!hasChinese(a->text()), qPrintable(a->text()));
    // The help card, the About box and what a screen reader reads.
    QVERIFY2(!hasChinese(console.cards().helpText()), qPrintable(console.cards().helpText()));
    QVERIFY2(!hasChinese(console.cards().aboutText()), qPrintable(console.cards().aboutText()));
    for (const QWidget *c : w.findChildren<QWidget *>())
        QVERIFY2(!hasChinese(c->accessibleName() + c->accessibleDescription()),
                 qPrintable(c->objectName() + u' ' + c->accessibleName() + u' ' +
                            c->accessibleDescription()));
    const QString portHelp = CurrentPortHelpText();
    QVERIFY2(!portHelp.isEmpty() && !hasChinese(portHelp), qPrintable(portHelp));
    const QString quiet = QuietTimeHelp(w.comm().quietTime());
    QVERIFY2(!hasChinese(quiet), qPrintable(quiet));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts(); // as the program does: the window's own faces
    tst_English t;
    return QTest::qExec(&t, argc, argv);
}

// The window's faces draw the curly quotes and apostrophe with their Chinese glyphs, a full
// width each: “Connect” and board’s show with wide gaps in the English hints, the state line,
// help and About. The English texts use the plain ones.
void tst_English::plainQuotesInEveryEnglishText()
{
    const QString path = QFINDTESTDATA("../console/translations/pelx-console_en.ts");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // Read as text: the Windows build's Qt has no XML stream reader. lupdate writes each
    // translation on one element, and these characters either as themselves or as references.
    const QString ts = QString::fromUtf8(file.readAll());
    static const QRegularExpression element(u"<translation[^>]*>(.*?)</translation>"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    QStringList curly;
    int translations = 0;
    for (const QRegularExpressionMatch &m : element.globalMatch(ts)) {
        const QString text = m.captured(1);
        ++translations;
        const bool hasCurly =
            std::any_of(text.cbegin(), text.cend(),
                        [](QChar c) {
                            return c == QChar(0x2018) || c == QChar(0x2019) ||
                                   c == QChar(0x201C) || c == QChar(0x201D);
                        }) ||
            text.contains(QRegularExpression(u"&#(x201[89cdCD]|82(16|17|20|21));"_s));
        if (hasCurly)
            curly << text;
    }
    QVERIFY(translations > 100);
    QVERIFY2(curly.isEmpty(), qPrintable(curly.join(u'\n')));
}

#include "tst_english.moc"
