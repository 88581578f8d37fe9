// SPDX-License-Identifier: MIT
#include "facebutton.h"
#include "look.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace pelx;

namespace {

// Counts what a setter makes a widget do: new style sheets and palettes, and repaints.
class Changes : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::Polish:
            ++restyles;
            break;
        case QEvent::Paint:
            ++paints;
            break;
        default:
            break;
        }
        return false;
    }
    int restyles = 0;
    int paints = 0;
};

using Setter = std::function<void(QWidget *)>;
using Reader = std::function<QString(QWidget *)>;

} // namespace

class tst_Look : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyWhatChanged_data();
    void onlyWhatChanged();
    void sameTextKeepsTheCursor();
};

void tst_Look::onlyWhatChanged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Setter>("first");
    QTest::addColumn<Setter>("second");
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<bool>("opaque"); // a change repaints the widget alone, not what is behind

    const auto face = [](QColor c) {
        return Setter([c](QWidget *w) { look::SetFaceColour(static_cast<QPushButton *>(w), c); });
    };
    const Reader readFace = [](QWidget *w) {
        return look::FaceColour(static_cast<QPushButton *>(w)).name();
    };
    const auto fill = [](QColor c) { return Setter([c](QWidget *w) { look::SetFill(w, c); }); };
    const Reader readFill = [](QWidget *w) { return look::Fill(w).name(); };
    const auto text = [](const char *t) {
        return Setter([t](QWidget *w) {
            look::SetText(static_cast<QLineEdit *>(w), QString::fromUtf8(t));
        });
    };
    const Reader readText = [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); };

    QTest::addRow("button stays green") << u"button"_qs << face(look::kGreen) << face(look::kGreen)
                                        << readFace << u"#00ff00"_qs << false << true;
    QTest::addRow("button turns red") << u"button"_qs << face(look::kGreen) << face(look::kRed)
                                      << readFace << u"#ff0000"_qs << true << false;
    QTest::addRow("indicator turns red") << u"shape"_qs << fill(look::kWhite) << fill(look::kRed)
                                         << readFill << u"#ff0000"_qs << true << true;
    QTest::addRow("field gets a new text")
        << u"field"_qs << text("1600") << text("800") << readText << u"800"_qs << true << false;
}

// A value set again to what it is already costs no new style, palette or repaint; a new value
// still shows, and repaints only the widget.
void tst_Look::onlyWhatChanged()
{
    QFETCH(QString, kind);
    QFETCH(Setter, first);
    QFETCH(Setter, second);
    QFETCH(Reader, read);
    QFETCH(QString, expected);
    QFETCH(bool, changes);
    QFETCH(bool, opaque);

    QWidget window;
    window.resize(200, 100);
    QWidget *w = kind == u"button" ? static_cast<QWidget *>(new FaceButton(u"确 定"_qs, &window))
                 : kind == u"shape" ? static_cast<QWidget *>(new QFrame(&window))
                                    : static_cast<QWidget *>(new QLineEdit(&window));
    w->setGeometry(10, 10, 80, 40);
    first(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.testAttribute(Qt::WA_WState_InPaintEvent));
    QCoreApplication::processEvents();

    Changes seen;
    Changes behind; // the window under the widget
    w->installEventFilter(&seen);
    window.installEventFilter(&behind);
    second(w);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(read(w), expected);
    if (changes) {
        QTRY_VERIFY(seen.paints > 0);
        // An indicator fills every pixel of itself with an opaque colour, and Qt knows it from the
        // fill: what is behind it stays. (A new style sheet or a line edit's rounded frame still
        // repaints the parent; both happen only when a value really changes.)
        if (opaque)
            QCOMPARE(behind.paints, 0);
    } else {
        QCOMPARE(seen.restyles, 0);
        QCOMPARE(seen.paints, 0);
    }
}

// A parameter block that brings a field's own value again leaves the operator's cursor alone.
void tst_Look::sameTextKeepsTheCursor()
{
    QLineEdit field(u"1600"_qs);
    field.setCursorPosition(1);
    look::SetText(&field, u"1600"_qs);
    QCOMPARE(field.cursorPosition(), 1);
    look::SetText(&field, u"800"_qs);
    QCOMPARE(field.text(), u"800"_qs);
}

QTEST_MAIN(tst_Look)
#include "tst_look.moc"
