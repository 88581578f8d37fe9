// SPDX-License-Identifier: MIT
// The window's form, with no line behind it: its size and frame, start texts, every control's
// place, caption, face and colours as drawn, the focus order and the centring on the screen.
// Free of pseudo-terminals, so that the Windows build runs it too; what the window does on a
// line is tested in tst_monitorfrm.cpp.

#include "controltable.h"
#include "console.h"
#include "consolewindow.h"
#include "facebutton.h"
#include "formbinding.h"
#include "formlook.h"
#include "language.h"
#include "look.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "receivelog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

QColor systemOrNamed(const char *name)
{
    const QPalette p = QApplication::palette();
    if (qstrcmp(name, "base") == 0)
        return p.color(QPalette::Base);
    if (qstrcmp(name, "windowText") == 0)
        return p.color(QPalette::WindowText);
    if (qstrcmp(name, "buttonText") == 0)
        return p.color(QPalette::ButtonText);
    return QColor::fromString(QLatin1StringView(name));
}

// The colour that covers most of `image`.
QColor mostCommonColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    return QColor::fromRgb(most.key());
}

// How far the pixels of `image` reach from `back` towards `text`: 1 when one has the text
// colour exactly, 0 when none has more of it than the background. A font engine smooths the
// edges of strokes into mixes of the two colours, and may draw the thin strokes of a CJK face
// at 14 px without a single pixel of the full colour (Qt's Windows engine does under Wine); so
// each pixel counts by how far along the line from one colour to the other it lies, and only
// when it lies close to that line (a pixel of a third colour is no mix of these two).
double textReach(const QImage &image, const QColor &back, const QColor &text)
{
    constexpr double kOffTheLine = 24; // RGB distance
    const double dr = text.red() - back.red(), dg = text.green() - back.green(),
                 db = text.blue() - back.blue();
    const double length2 = dr * dr + dg * dg + db * db;
    if (length2 == 0)
        return 0;
    double best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double pr = c.red() - back.red(), pg = c.green() - back.green(),
                         pb = c.blue() - back.blue();
            const double along = std::clamp((pr * dr + pg * dg + pb * db) / length2, 0.0, 1.0);
            const double er = pr - along * dr, eg = pg - along * dg, eb = pb - along * db;
            if (er * er + eg * eg + eb * eb <= kOffTheLine * kOffTheLine)
                best = std::max(best, along);
        }
    return best;
}

// The look the form's group boxes once had through style sheets of their own: the border through
// the middle of the caption, and the controls in the box drawn in the application's colours. The
// form drawn without them must not differ from it by a pixel.
void applyOldSheets(QWidget &form)
{
    for (QGroupBox *g : form.findChildren<QGroupBox *>()) {
        g->setStyle(nullptr);
        g->setAttribute(Qt::WA_OpaquePaintEvent, false);
        QPalette p;
        p.setColor(QPalette::Window,
                   look::NamedColour(g->property(look::kBackProperty).toString()));
        const QVariant text = g->property(look::kTextColourProperty);
        p.setColor(QPalette::WindowText, text.isValid() ? look::NamedColour(text.toString())
                                                        : p.color(QPalette::ButtonText));
        g->setPalette(p);
        g->setAutoFillBackground(true);
        g->setStyleSheet(u"QGroupBox#%1 { border: 1px solid #8C8CB4; margin-top: 0.6em; }"
                         "QGroupBox#%1::title { subcontrol-origin: margin;"
                         " left: 2px; padding: 0px 2px; }"_s.arg(g->objectName()));
    }
}

// What the window held when the first of its widgets was painted.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(Monitorfrm &w) : m_window(w) { qApp->installEventFilter(this); }

    bool seen = false;
    QColor fill;        // the form's back colour
    qreal points = 0;   // the port label's font size
    int directions = 0; // the direction box's entries

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = qobject_cast<QWidget *>(o);
        if (!seen && e->type() == QEvent::Paint && w && w->window() == &m_window) {
            seen = true;
            fill = look::Fill(&m_window);
            points = m_window.findChild<QLabel *>(u"Label10"_s)->font().pointSizeF();
            directions = m_window.findChild<QComboBox *>(u"Combo5"_s)->count();
        }
        return false;
    }

private:
    Monitorfrm &m_window;
};

} // namespace

class tst_Form : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void window();
    void startTexts_data();
    void startTexts();
    void filledAfterItsMapAsMadeFilled();
    void controls_data();
    void controls();
    void everyControlIsListed();
    void everyControlIsBound();
    void speedSliderRange();
    void focusOrder();
    void focusedFaceKeepsItsColour();
    void faceDrawnAsItsSheetDrawsIt_data();
    void faceDrawnAsItsSheetDrawsIt();
    void formDrawnAsItsSheetsDrewIt_data();
    void formDrawnAsItsSheetsDrewIt();
    void returnClicksTheFocusedButton_data();
    void returnClicksTheFocusedButton();
    void centringArithmetic_data();
    void centringArithmetic();
    void centredOnTheScreen();
    void init();

private:
    // The window the rows of controls() look at, shown once for all of them: they only read it,
    // and showing a window takes a few seconds under Wine. The other tests make their own.
    Monitorfrm &shownWindow();
    std::unique_ptr<Console> m_shown;
    QImage m_shownPicture; // the whole window as drawn
};

void tst_Form::init()
{
    if (qstrcmp(QTest::currentTestFunction(), "controls") != 0) {
        m_shown.reset();
        m_shownPicture = QImage();
    }
}

Monitorfrm &tst_Form::shownWindow()
{
    if (!m_shown) {
        m_shown = std::make_unique<Console>();
        Monitorfrm &w = m_shown->window();
        w.show();
        if (QTest::qWaitForWindowExposed(&w))
            m_shownPicture = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    return m_shown->window();
}

void tst_Form::window()
{
    Console console;
    Monitorfrm &w = console.window();
    QCOMPARE(w.windowTitle(), QStringLiteral("PELX-RS485上位机调试软件"));
    QCOMPARE(w.size(), QSize(823, 616));
    QCOMPARE(w.minimumSize(), w.maximumSize()); // cannot be resized
    const Qt::WindowFlags f = w.windowFlags();
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(f & Qt::WindowSystemMenuHint);
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.windowIcon().pixmap(QSize(48, 48)).size(), QSize(48, 48));
    // The icon's pixels, decoded at build time, are the PNG's as Qt reads it into a pixmap (its
    // colour-space tag aside, which nothing draws by).
    const auto pixels = [](const QPixmap &p) {
        const QImage i = p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return QByteArray(reinterpret_cast<const char *>(i.constBits()), i.sizeInBytes());
    };
    QCOMPARE(pixels(w.windowIcon().pixmap(QSize(48, 48))), pixels(QPixmap(u":/pelx/icon48.png"_s)));
    QCOMPARE(look::Fill(&w), QColor(0xC0, 0xC0, 0xFF));
}

void tst_Form::startTexts_data()
{
    QTest::addColumn<Monitorfrm::Filling>("filling");
    QTest::addRow("as made") << Monitorfrm::Filling::AtOnce;
    QTest::addRow("shown, filled after its map") << Monitorfrm::Filling::AfterMap;
}

void tst_Form::startTexts()
{
    QFETCH(Monitorfrm::Filling, filling);
    ConsoleWindow rig(filling);
    if (filling == Monitorfrm::Filling::AfterMap)
        rig.window.show();
    QCOMPARE(rig.ui.Text2->text(), QStringLiteral("1"));
    QCOMPARE(rig.ui.Text9->text(), QStringLiteral("1"));
    QCOMPARE(rig.ui.Combo5->currentText(), QStringLiteral("正向"));
    QCOMPARE(rig.ui.Combo5->count(), 2);
    QCOMPARE(rig.ui.Combo5->itemText(0), QStringLiteral("反向"));
    QCOMPARE(rig.ui.Text7->text(), QStringLiteral("200"));
    QCOMPARE(rig.ui.HScroll1->value(), 200);
    QVERIFY(rig.ui.Text16->text().isEmpty());
    QCOMPARE(rig.window.comm().RThreshold(), 7);
    QCOMPARE(rig.window.comm().Settings(), QStringLiteral("9600,N,8,1"));
    QVERIFY(!rig.window.comm().PortOpen());
    QCOMPARE(rig.window.flagJ(), 0);
    // Captions exactly as the operator knows them.
    QCOMPARE(rig.ui.Command19->text(), QStringLiteral("读取IN3\\IN4"));
    QCOMPARE(rig.ui.Command36->text(), QStringLiteral("读取I1\\I2状态"));
    QCOMPARE(rig.ui.Command12->text(), QStringLiteral("OC1_OF"));
    QCOMPARE(rig.ui.Command16->text(), QStringLiteral("确 定"));
    QCOMPARE(rig.ui.Command1->text(), QStringLiteral("连 接"));
}

// The program's window, given its look, its first texts and its names after its map, is drawn
// and read as a window that had them as it was made, from its first frame on.
void tst_Form::filledAfterItsMapAsMadeFilled()
{
    Console made;
    Console afterMap(Monitorfrm::Filling::AfterMap);
    const FirstPaintWatch firstPaint(afterMap.window());
    QImage pictures[2];
    for (Console *c : {&made, &afterMap}) {
        Monitorfrm &w = c->window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        pictures[c == &afterMap] = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QCOMPARE(pictures[1], pictures[0]);
    QVERIFY(firstPaint.seen);
    QCOMPARE(firstPaint.fill, QColor(0xC0, 0xC0, 0xFF));
    QCOMPARE(firstPaint.points, 10.5);
    QCOMPARE(firstPaint.directions, 2);

    const auto named = [](Monitorfrm &w) {
        QStringList names;
        for (const QWidget *c : w.findChildren<QWidget *>())
            names << c->objectName() + u'=' + c->accessibleName() + u'|' +
                         c->accessibleDescription();
        return names;
    };
    QCOMPARE(made.window().findChild<QWidget *>(u"Command16"_s)->accessibleName(),
             u"确 定（步进角、细分数）"_s);
    QCOMPARE(named(afterMap.window()), named(made.window()));
}

void tst_Form::controls_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kControls)); ++i)
        QTest::addRow("%s", kControls[i].name) << i;
}

void tst_Form::controls()
{
    QFETCH(int, row);
    const ControlRow &want = kControls[row];
    Monitorfrm &w = shownWindow();
    QVERIFY(!m_shownPicture.isNull()); // exposed and drawn
    QWidget *c = w.findChild<QWidget *>(QString::fromLatin1(want.name));
    QVERIFY(c);

    QCOMPARE(c->parentWidget()->objectName(), QString::fromLatin1(want.parent));
    QCOMPARE(c->geometry(), want.rect);

    if (want.caption) {
        const QString caption = QString::fromUtf8(want.caption);
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            QCOMPARE(b->text(), caption);
        else if (auto *l = qobject_cast<QLabel *>(c))
            QCOMPARE(l->text(), caption);
        else if (auto *g = qobject_cast<QGroupBox *>(c))
            QCOMPARE(g->title(), caption);
        else if (auto *f = qobject_cast<QLineEdit *>(c))
            QCOMPARE(f->text(), caption);
        else if (auto *combo = qobject_cast<QComboBox *>(c))
            QCOMPARE(combo->currentText(), caption);
        else if (auto *log = qobject_cast<ReceiveLog *>(c))
            QCOMPARE(log->text(), caption);
        else
            QFAIL("a caption for a control without one");
    }

    if (qstrcmp(want.face, "default") == 0) {
        const QFont platform = QApplication::font();
        QCOMPARE(c->font().family(), platform.family());
        QCOMPARE(c->font().pointSizeF(), platform.pointSizeF());
        QCOMPARE(c->font().bold(), false);
    } else if (*want.face) {
        QCOMPARE(c->font().family(), QString::fromUtf8(want.face));
        QCOMPARE(c->font().pointSizeF(), want.points);
        QCOMPARE(c->font().bold(), want.bold);
        // The face matched on this system is drawn at the fraction too, not at a whole point.
        QCOMPARE(QFontInfo(c->font()).pointSizeF(), want.points);
    }
    if (want.align) {
        auto *f = qobject_cast<QLineEdit *>(c);
        QVERIFY(f);
        QCOMPARE(f->alignment() & Qt::AlignHorizontal_Mask, want.align);
    }

    // The colours as drawn: the back colour covers most of the control, and its text shows in
    // its text colour (a group box's in its caption strip, above the controls in it).
    const QImage own = c->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (*want.back)
        QCOMPARE(mostCommonColour(own), systemOrNamed(want.back));
    if (*want.text && want.caption && *want.caption) {
        const QImage textArea =
            qobject_cast<QGroupBox *>(c) ? own.copy(0, 0, own.width(), 20) : own;
        const double reach =
            textReach(textArea, mostCommonColour(textArea), systemOrNamed(want.text));
        QVERIFY2(reach >= 0.5, qPrintable(QStringLiteral("the text reaches %1 of the way from "
                                                         "the background to its colour")
                                              .arg(reach, 0, 'f', 2)));
    }
    // Nothing is drawn over a control, except over a label, which lies beneath the control it
    // reaches under. (A rounded frame's corner shows what is behind it, which the control's own
    // picture does not hold.)
    if (!qobject_cast<QLabel *>(c)) {
        const QRect inWindow = QRect(c->mapTo(&w, QPoint(0, 0)), c->size()) & w.rect();
        const QImage shown = m_shownPicture.copy(inWindow);
        int covered = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const bool corner =
                    (x < 3 || x >= shown.width() - 3) && (y < 3 || y >= shown.height() - 3);
                covered += !corner && shown.pixel(x, y) != own.pixel(x, y);
            }
        QCOMPARE(covered, 0);
    }
}

void tst_Form::everyControlIsListed()
{
    Console console;
    Monitorfrm &w = console.window();
    QStringList listed;
    for (const ControlRow &row : kControls)
        listed << QString::fromLatin1(row.name);
    static const QRegularExpression systemName(
        QStringLiteral("^(Label|Text|Command|Frame|Shape|Line|Combo|HScroll)\\d+$"));
    QStringList named;
    for (const QWidget *c : w.findChildren<QWidget *>())
        if (systemName.match(c->objectName()).hasMatch())
            named << c->objectName();
    named.sort();
    listed.sort();
    QCOMPARE(named, listed);
}

// The tests read the window's controls through BindForm: each member of the form must find its
// control, once, by its object name.
void tst_Form::everyControlIsBound()
{
    ConsoleWindow rig;
    QCOMPARE(UnboundControls(rig.ui), QStringList());
    QCOMPARE(rig.ui.Command7->text(), QStringLiteral("停 止"));
    QCOMPARE(rig.ui.Text16->objectName(), QStringLiteral("Text16"));
    for (const QWidget *c : rig.window.findChildren<QWidget *>())
        if (!c->objectName().isEmpty() && !c->objectName().startsWith(u"qt_"))
            QCOMPARE(rig.window.findChildren<QWidget *>(c->objectName()).size(), 1);
}

void tst_Form::speedSliderRange()
{
    ConsoleWindow rig;
    QCOMPARE(rig.ui.HScroll1->orientation(), Qt::Horizontal);
    QCOMPARE(rig.ui.HScroll1->minimum(), 0);
    QCOMPARE(rig.ui.HScroll1->maximum(), 20000);
    QCOMPARE(rig.ui.HScroll1->singleStep(), 1);
    QCOMPARE(rig.ui.HScroll1->pageStep(), 1);
    QCOMPARE(rig.ui.HScroll1->value(), 200);
}

void tst_Form::focusOrder()
{
    ConsoleWindow rig;
    QVERIFY(showActive(rig.window));
    QCOMPARE(QApplication::focusWidget(), rig.ui.Text2);

    const QStringList order = {
        u"Text2"_s,     u"Command1"_s,  u"Command10"_s, u"Command11"_s, u"Text1"_s,
        u"Text3"_s,     u"Command16"_s, u"Command7"_s,  u"Command6"_s,  u"Text6"_s,
        u"Command8"_s,  u"HScroll1"_s,  u"Text7"_s,     u"Command15"_s, u"Command9"_s,
        u"Command12"_s, u"Command13"_s, u"Command14"_s, u"Command17"_s, u"Command18"_s,
        u"Command19"_s, u"Command22"_s, u"Command23"_s, u"Text9"_s,     u"Command24"_s,
        u"Command25"_s, u"Combo5"_s,    u"Text10"_s,    u"Command26"_s, u"Text11"_s,
        u"Command27"_s, u"Command28"_s, u"Command29"_s, u"Command30"_s, u"Command32"_s,
        u"Text12"_s,    u"Text13"_s,    u"Text14"_s,    u"Text15"_s,    u"Text16"_s,
        u"Command34"_s, u"Command35"_s, u"Command36"_s,
    };
    QCOMPARE(order.size(), 43);
    const auto focusedName = [] {
        QWidget *f = QApplication::focusWidget();
        // An editable combo box gives the focus to its line edit.
        if (f && qobject_cast<QComboBox *>(f->parentWidget()))
            f = f->parentWidget();
        return f ? f->objectName() : QString();
    };
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedName(), order[i % order.size()]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusedName(), order.last());

    // Nothing else takes the focus by Tab (labels, group boxes, lines, indicators), except the
    // parts inside a control of the list, such as the combo box's text.
    for (QWidget *c : rig.window.findChildren<QWidget *>()) {
        if (!(c->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget *owner = c;
        while (owner != &rig.window && !order.contains(owner->objectName()))
            owner = owner->parentWidget();
        QVERIFY2(owner != &rig.window, qPrintable(c->objectName() + u" takes the focus"_s));
    }
}

// A focused button's face is its back colour to the last pixel, before and after keys were used
// (Tab, then Space): the focus shows as the frame around the face, never as a tint.
void tst_Form::returnClicksTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::addRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::addRow("Enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::addRow("Space, as always") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::addRow("Ctrl+Return is not a click") << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                                << 0;
}

void tst_Form::returnClicksTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    ConsoleWindow rig;
    QVERIFY(showActive(rig.window));
    // From Text2 past "连 接" to "熄 灭", by key as an operator does (no port is opened).
    QTest::keyClick(&rig.window, Qt::Key_Tab);
    QTest::keyClick(&rig.window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.ui.Command10);
    QSignalSpy clicked(rig.ui.Command10, &QAbstractButton::clicked);
    QTest::keyClick(rig.ui.Command10, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.count(), clicks);
    // Held down, the key clicks once.
    if (clicks > 0 && key != Qt::Key_Space) {
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
        QApplication::sendEvent(rig.ui.Command10, &repeat);
        QCOMPARE(clicked.count(), clicks);
    }
}

void tst_Form::focusedFaceKeepsItsColour()
{
    ConsoleWindow rig;
    QVERIFY(showActive(rig.window));
    // The face inside the frame: the 2-pixel focus frame and the pressed look stay outside it.
    const auto faceColours = [](QPushButton *b) {
        const QImage picture = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, int> seen;
        const QRect face = picture.rect().adjusted(3, 3, -3, -3);
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x)
                ++seen[picture.pixel(x, y) & 0xFFFFFF];
        // The caption's pixels are few; the face is the colour most pixels have.
        QRgb most = 0;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() > seen.value(most))
                most = it.key();
        return QColor(most);
    };
    const auto frameColour = [](QPushButton *b) {
        return QColor(b->grab().toImage().pixel(0, b->height() / 2));
    };
    QCOMPARE(faceColours(rig.ui.Command1).name(), look::kGreen.name());
    const QColor unfocusedFrame = frameColour(rig.ui.Command1);
    // Focused by the mouse, before any key was used (the port is closed: nothing is sent).
    QTest::mouseClick(rig.ui.Command11, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), rig.ui.Command11);
    QCOMPARE(faceColours(rig.ui.Command11).name(), look::FaceColour(rig.ui.Command11).name());
    rig.ui.Text2->setFocus();

    QTest::keyClick(rig.ui.Text2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.ui.Command1);
    QCOMPARE(faceColours(rig.ui.Command1).name(), look::kGreen.name());
    QVERIFY(frameColour(rig.ui.Command1) != unfocusedFrame); // the focus is shown by the frame
    QTest::keyClick(rig.ui.Command1, Qt::Key_Space);         // a connect that fails: port 1 is absent
    QCOMPARE(faceColours(rig.ui.Command1).name(), look::kGreen.name());
    QTest::keyClick(rig.ui.Command1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.ui.Command10);
    QCOMPARE(faceColours(rig.ui.Command10).name(), look::FaceColour(rig.ui.Command10).name());
    QCOMPARE(faceColours(rig.ui.Command1).name(), look::kGreen.name());
}

void tst_Form::faceDrawnAsItsSheetDrawsIt_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 2.0})
        for (const char *state : {"plain", "focus", "pressed", "disabled"})
            QTest::addRow("%s at %g", state, ratio) << QString::fromLatin1(state) << ratio;
}

void tst_Form::faceDrawnAsItsSheetDrawsIt()
{
    // A face button draws its face through the sheet's style it shares with the window's other
    // face buttons: pixel for pixel what the same button with that sheet of its own draws, in
    // every state and at every scale.
    QFETCH(QString, state);
    QFETCH(qreal, ratio);
    QWidget window;
    window.resize(200, 120);
    FaceButton drawn(u"确 定"_s, &window);
    FaceButton sheeted(u"确 定"_s, &window);
    drawn.setGeometry(8, 8, 65, 33);
    sheeted.setGeometry(8, 56, 65, 33);
    for (FaceButton *b : {&drawn, &sheeted})
        b->setFont(look::SongTi(10.5));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto picture = [ratio, &state](FaceButton &b) {
        if (state == u"focus")
            b.setFocus();
        else
            b.clearFocus();
        b.setDown(state == u"pressed");
        b.setEnabled(state != u"disabled");
        QImage image((QSizeF(b.size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        b.render(&image);
        return image;
    };
    for (const QColor &colour : {look::kGreen, look::kRed, QColor(0x00, 0x00, 0xFF)}) {
        look::SetFaceColour(&drawn, colour);
        sheeted.setStyleSheet(FaceButton::faceSheet(u"QPushButton"_s, colour));
        const QImage face = picture(drawn);
        QCOMPARE(face.pixelColor(face.width() / 2, face.height() / 4), colour); // not the magenta
        QCOMPARE(face, picture(sheeted));
    }
}

void tst_Form::formDrawnAsItsSheetsDrewIt_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qreal>("ratio");
    for (const char *language : {"zh_CN", "en"})
        for (const qreal ratio : {1.0, 2.0})
            QTest::addRow("%s at %g", language, ratio) << QString::fromLatin1(language) << ratio;
}

void tst_Form::formDrawnAsItsSheetsDrewIt()
{
    // The group boxes draw themselves through a style of their own and hand their controls the
    // application's palette: every pixel of the form, the controls in the boxes included, as the
    // boxes' style sheets drew it, in both languages (the captions' widths) and at both scales.
    QFETCH(QString, language);
    QFETCH(qreal, ratio);
    QVERIFY(language::Install(language));
    const auto restore =
        qScopeGuard([] { language::Install(QString::fromLatin1(language::kSource)); });
    const auto picture = [ratio](QWidget &form) {
        QImage image((QSizeF(form.size()) * ratio).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        form.render(&image);
        return image;
    };
    Console drawn;
    Console sheeted;
    applyOldSheets(sheeted.window());
    const QImage now = picture(drawn.window());
    const QImage before = picture(sheeted.window());
    int differ = 0;
    int undrawn = 0;
    QPoint first;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) {
            undrawn += qAlpha(now.pixel(x, y)) != 255;
            if (now.pixel(x, y) != before.pixel(x, y) && differ++ == 0)
                first = {x, y};
        }
    QCOMPARE(undrawn, 0);
    QVERIFY2(differ == 0, qPrintable(u"%1 pixels differ, the first at %2,%3"_s.arg(differ)
                                         .arg(first.x())
                                         .arg(first.y())));
}

void tst_Form::centringArithmetic_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addRow("full HD") << QSize(1920, 1080) << QSize(829, 645) << QPoint(546, 218);
    QTest::addRow("exact fit") << QSize(823, 616) << QSize(823, 616) << QPoint(0, 0);
    QTest::addRow("narrower screen") << QSize(800, 800) << QSize(829, 645) << QPoint(-15, 78);
    QTest::addRow("lower screen") << QSize(1024, 600) << QSize(829, 645) << QPoint(98, -23);
}

void tst_Form::centringArithmetic()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    const QPoint p = CentredTopLeft(screen, outer);
    // Within one pixel of the exact centre, and equal margins on both sides up to rounding.
    QVERIFY(std::abs(2 * p.x() - (screen.width() - outer.width())) <= 1);
    QVERIFY(std::abs(2 * p.y() - (screen.height() - outer.height())) <= 1);
    QCOMPARE(p, topLeft);
}

void tst_Form::centredOnTheScreen()
{
    Console console;
    Monitorfrm &w = console.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (w.frameGeometry().width() > screen.width())
        QSKIP("the offscreen platform keeps a window inside a smaller screen; see the arithmetic");
    // Equal margins on both sides, up to rounding, once the second centring has run (it runs
    // when the frame is known).
    const auto margins = [&] {
        const QRect outer = w.frameGeometry();
        return QPoint((outer.left() - screen.left()) - (screen.right() - outer.right()),
                      (outer.top() - screen.top()) - (screen.bottom() - outer.bottom()));
    };
    QTRY_VERIFY2(std::abs(margins().x()) <= 1 && std::abs(margins().y()) <= 1,
                 qPrintable(QStringLiteral("screen %1x%2, window %3,%4 %5x%6")
                                .arg(screen.width())
                                .arg(screen.height())
                                .arg(w.frameGeometry().x())
                                .arg(w.frameGeometry().y())
                                .arg(w.frameGeometry().width())
                                .arg(w.frameGeometry().height())));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_Form t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_form.moc"
