// SPDX-License-Identifier: MIT
#pragma once

// The window's controls as the tests expect them, in Chinese, the window's own language.

#include <QRect>
#include <Qt>

// Every control of the window as the operator sees it: its parent, its rectangle, its caption
// or start text, its back and text colour, its font and, for text boxes, the alignment of its
// text. Colours: "#RRGGBB", or the system's "base" (window colour), "windowText" and
// "buttonText"; empty where the control has none. Font face "default" is the platform's
// default user-interface font; an empty face is a control without text.
struct ControlRow
{
    // The object name, found once in the table. Rows fill the fields by position, and six of the
    // fields are plain strings, so two swapped entries, say back and text, still compile and only
    // show as a wrong expectation. A field added at the end would be zero in the rows that don't
    // give it.
    const char *name;
    // "Monitorfrm" is the window itself, which has no row of its own. The four frames that serve
    // as parents stand before the rows of their children, so one pass from top to bottom meets a
    // parent before anything inside it.
    const char *parent;
    // Left, top, width and height, counted from the parent's corner and not from the window's.
    // Command15 at 200, 40 in Frame7, which lies at 544, 144, is therefore at 744, 184 in the
    // window. Moving a frame changes its own row and leaves its children's rows as they are.
    QRect rect;
    // Null marks a control without text (the lines, the shapes and the scroll bar), while "" marks
    // one whose text is empty at the start, as in Text16. A null QString equals an empty one, so
    // the pointer itself must be tested to tell the two apart. Start values such as "1600" in
    // Text6 also stand in StartParameterBlock, and the two have to change together.
    const char *caption;
    // For Line1 and Line2 this holds the colour of the line itself, "windowText", as they have no
    // other entry for it. Only the scroll bar leaves it empty.
    const char *back;
    // Frame1 and Frame2 have a fixed "#000000" where Frame3 and Frame7 follow the system's
    // "buttonText"; the two are different expectations even on a system whose button text is
    // black. An empty entry doesn't mean a control without text: Text16 has no colour here but
    // does have a font face.
    const char *text;
    // Empty in the same rows whose caption is null. It is a C string, so compare its characters:
    // == on two of these pointers compares addresses.
    const char *face;
    // 0 wherever the face is "default" or empty, so it means that no size is given, not a size of
    // nothing. The fractions matter: at 96 dots per inch a point is 4/3 pixel, so 14.25 points
    // make exactly 19 pixels and 21.75 make 29.
    double points;
    // Doesn't follow from the size: Label10 and Label11 both have 10.5 points, and only Label11 is
    // bold.
    bool bold;
    // Rows of other controls give {}, which is no flag at all and so differs from kLeft. Combo5
    // counts among these, although it shows text.
    Qt::Alignment align; // text boxes only
};

// The horizontal flag alone; Qt::AlignCenter would add the vertical one. An alignment read from a
// widget may carry a vertical flag as well, and then equals this only after masking with
// Qt::AlignHorizontal_Mask.
inline constexpr auto kCentred = Qt::AlignHCenter;
// Used by Text7, Text11 and Text16; the other text boxes are centred.
inline constexpr auto kLeft = Qt::AlignLeft;
// The face under its Chinese name. In UTF-8 the two characters take six bytes, so the string must
// be read as UTF-8; read as Latin-1 it would become six unrelated characters and match no font
// name.
inline constexpr auto kSong = "宋体";

// clang-format off
inline const ControlRow kControls[] = {
    // The connection row, the device ID and the frame of the window.
    {"Label10", "Monitorfrm", {8, 16, 57, 17}, "串口号：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Text2", "Monitorfrm", {64, 8, 49, 33}, "1", "#00FFFF", "windowText", kSong, 14.25, true, kCentred},
    {"Command1", "Monitorfrm", {120, 8, 65, 33}, "连 接", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Label11", "Monitorfrm", {64, 48, 369, 17}, "打开软件后，首先输入串口号，然后点击一次连接按钮", "#C0C0FF", "buttonText", kSong, 10.5, true, {}},
    {"Label16", "Monitorfrm", {216, 16, 73, 17}, "设备ID号", "#C0C0FF", "buttonText", kSong, 10.5, true, {}},
    {"Text9", "Monitorfrm", {288, 8, 57, 33}, "1", "base", "windowText", kSong, 21.75, false, kCentred},
    {"Command24", "Monitorfrm", {360, 8, 49, 33}, "设定ID", "#C0FFFF", "buttonText", kSong, 10.5, false, {}},
    {"Command25", "Monitorfrm", {424, 8, 49, 33}, "读取ID", "#C0FFFF", "buttonText", kSong, 10.5, false, {}},
    {"Frame2", "Monitorfrm", {0, 72, 473, 65}, "2个LED灯单独控制", "#C0C0FF", "#000000", kSong, 10.5, false, {}},
    {"Frame1", "Monitorfrm", {0, 144, 537, 137}, "说明：正转运行直到IN3输入有效，反转运行直到IN4有效才停。", "#C0C0FF", "#000000", kSong, 12, false, {}},
    {"Frame3", "Monitorfrm", {480, 8, 329, 129}, "步进电机参数设定", "#C0C0FF", "buttonText", kSong, 12, false, {}},
    {"Frame7", "Monitorfrm", {544, 144, 265, 137}, "调频（速度，单位为：RPM）", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Label4", "Frame1", {8, 80, 89, 41}, "步进电机测试---", "#FFFF00", "windowText", kSong, 14.25, false, {}},
    {"Label6", "Monitorfrm", {8, 304, 89, 41}, "输入输出测试---", "#FFFF00", "windowText", kSong, 14.25, false, {}},
    {"Label26", "Monitorfrm", {8, 536, 393, 17}, "接收数据显示：（点击上面的控制按钮，有数据显示则表示通信正常）", "#FFFF00", "buttonText", "default", 0, false, {}},
    {"Text16", "Monitorfrm", {8, 560, 665, 49}, "", "base", "", "default", 0, false, {}},
    {"Line1", "Monitorfrm", {0, 416, 824, 1}, nullptr, "windowText", "", "", 0, false, {}},
    {"Line2", "Monitorfrm", {0, 520, 824, 1}, nullptr, "windowText", "", "", 0, false, {}},
    // Motion, in Frame1.
    {"Command22", "Frame1", {120, 32, 57, 33}, "正转", "#00FF00", "buttonText", kSong, 12, false, {}},
    {"Command23", "Frame1", {192, 32, 57, 33}, "反转", "#00FF00", "buttonText", kSong, 12, false, {}},
    {"Command6", "Frame1", {120, 88, 57, 33}, "运 行", "#00FF00", "buttonText", kSong, 12, false, {}},
    {"Command7", "Frame1", {192, 88, 57, 33}, "停 止", "#00FF00", "buttonText", kSong, 12, false, {}},
    // Board I/O.
    {"Command11", "Frame2", {104, 24, 105, 33}, "点 亮", "#FF00FF", "buttonText", kSong, 12, false, {}},
    {"Command10", "Frame2", {248, 24, 105, 33}, "熄 灭", "#FFC0FF", "buttonText", kSong, 12, false, {}},
    {"Command9", "Monitorfrm", {120, 304, 89, 33}, "OC1_ON", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Command12", "Monitorfrm", {240, 304, 89, 33}, "OC1_OF", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Command13", "Monitorfrm", {360, 304, 89, 33}, "OC2_ON", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Command14", "Monitorfrm", {480, 304, 89, 33}, "OC2_OF", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Command17", "Monitorfrm", {600, 304, 89, 33}, "OC3_ON", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Command18", "Monitorfrm", {720, 304, 89, 33}, "OC3_OF", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Command36", "Monitorfrm", {8, 368, 105, 41}, "读取I1\\I2状态", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Label28", "Monitorfrm", {160, 352, 217, 17}, "说明：读取后变红色说明有效！", "#C0C0FF", "#FF0000", kSong, 10.5, true, {}},
    {"Label15", "Monitorfrm", {128, 376, 25, 25}, "I1：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Shape4", "Monitorfrm", {160, 376, 57, 33}, nullptr, "base", "", "", 0, false, {}},
    {"Label27", "Monitorfrm", {256, 376, 25, 25}, "I2：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Shape3", "Monitorfrm", {296, 376, 57, 33}, nullptr, "base", "", "", 0, false, {}},
    {"Command19", "Monitorfrm", {472, 368, 105, 41}, "读取IN3\\IN4", "#0000FF", "buttonText", kSong, 10.5, false, {}},
    {"Label14", "Monitorfrm", {592, 352, 217, 17}, "说明：读取后变红色说明有效！", "#C0C0FF", "#FF0000", kSong, 10.5, true, {}},
    {"Label12", "Monitorfrm", {600, 384, 33, 25}, "IN3：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Shape1", "Monitorfrm", {632, 376, 57, 33}, nullptr, "base", "", "", 0, false, {}},
    {"Label13", "Monitorfrm", {712, 384, 33, 25}, "IN4：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Shape2", "Monitorfrm", {744, 376, 57, 33}, nullptr, "base", "", "", 0, false, {}},
    // Motor parameters.
    {"Label1", "Frame3", {8, 24, 57, 25}, "步进角：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Text1", "Frame3", {72, 24, 57, 25}, "1.8", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Label7", "Frame3", {8, 56, 57, 25}, "细分数：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Text3", "Frame3", {72, 56, 57, 25}, "8", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Command16", "Frame3", {72, 88, 65, 33}, "确 定", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Label17", "Frame3", {176, 24, 73, 25}, "启动频率：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Text10", "Frame3", {248, 24, 57, 25}, "50", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Label18", "Frame3", {176, 56, 73, 25}, "运行方向：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Combo5", "Frame3", {248, 56, 65, 22}, "正向", "#00FFFF", "windowText", kSong, 10.5, true, {}},
    {"Command26", "Frame3", {240, 88, 65, 33}, "确 定", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"Label5", "Frame7", {16, 32, 73, 25}, "加减频率：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Text11", "Frame7", {80, 24, 73, 33}, "20", "#00FFFF", "windowText", kSong, 10.5, true, kLeft},
    {"Label20", "Frame7", {160, 32, 73, 25}, "HZ", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Label19", "Frame7", {16, 64, 73, 25}, "运行速度：", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Text7", "Frame7", {80, 64, 73, 33}, "200", "#00FFFF", "windowText", kSong, 10.5, true, kLeft},
    {"Label21", "Frame7", {160, 72, 41, 25}, "RPM", "#C0C0FF", "buttonText", kSong, 10.5, false, {}},
    {"Command15", "Frame7", {200, 40, 57, 49}, "确 定", "#00FF00", "buttonText", kSong, 10.5, false, {}},
    {"HScroll1", "Frame7", {16, 104, 217, 17}, nullptr, "", "", "", 0, false, {}},
    {"Label8", "Frame1", {272, 32, 153, 25}, "运行距离（脉冲数）", "#0000FF", "buttonText", kSong, 12, false, {}},
    {"Text6", "Frame1", {432, 32, 97, 25}, "1600", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Command8", "Frame1", {464, 72, 65, 49}, "确 定", "#00FF00", "buttonText", kSong, 12, false, {}},
    // Modes, storage and identity.
    {"Command27", "Monitorfrm", {8, 424, 113, 33}, "上电回零设定", "#8080FF", "buttonText", kSong, 12, false, {}},
    {"Command29", "Monitorfrm", {160, 424, 113, 33}, "运行模式设定", "#8080FF", "buttonText", kSong, 12, false, {}},
    {"Command28", "Monitorfrm", {304, 424, 113, 33}, "停止模式设定", "#8080FF", "buttonText", kSong, 12, false, {}},
    {"Command30", "Monitorfrm", {448, 424, 113, 33}, "模式5设定", "#8080FF", "buttonText", kSong, 12, false, {}},
    {"Text12", "Monitorfrm", {32, 464, 65, 25}, "0", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Text13", "Monitorfrm", {192, 464, 65, 25}, "0", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Text14", "Monitorfrm", {328, 464, 65, 25}, "1", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Text15", "Monitorfrm", {472, 464, 65, 25}, "0", "#00FFFF", "windowText", kSong, 10.5, true, kCentred},
    {"Label22", "Monitorfrm", {16, 496, 97, 17}, "0不回零 1回零", "#C0C0FF", "buttonText", "default", 0, false, {}},
    {"Label25", "Monitorfrm", {136, 496, 177, 17}, "模式1-5对应值：0，1，2，3，4", "#C0C0FF", "buttonText", "default", 0, false, {}},
    {"Label23", "Monitorfrm", {328, 496, 97, 17}, "1缓慢停 2立即停", "#C0C0FF", "buttonText", "default", 0, false, {}},
    {"Label24", "Monitorfrm", {464, 496, 169, 17}, "0正反触发方式 1正反点动方式", "#C0C0FF", "buttonText", "default", 0, false, {}},
    {"Command34", "Frame1", {272, 88, 81, 33}, "数据保存", "#00FF00", "buttonText", "default", 0, false, {}},
    {"Command35", "Frame1", {368, 88, 81, 33}, "数据读取", "#00FF00", "buttonText", "default", 0, false, {}},
    {"Command32", "Monitorfrm", {688, 568, 129, 33}, "读是否运行到位", "#FF0000", "buttonText", kSong, 12, false, {}},
};
// clang-format on
