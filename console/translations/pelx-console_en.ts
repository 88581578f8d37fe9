<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Hints</name>
    <message>
        <source>设备ID号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0～255 的整数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通道号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>步进角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0～2.55（按 0.01 取整）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>细分数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0～32767 的整数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动频率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行方向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>反向 或 正向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加减频率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0～32767，且除以 256 的余数小于 255.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行距离</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0～16777215，且除以 256 的余数小于 255.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上电回零设定值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行模式设定值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止模式设定值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模式5设定值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入输出功能号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1超出范围（应为 %2），未发送。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口未连接，未发送。请先输入串口号并点击“连 接”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口写入失败，未发送：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已连接：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口 %1 已连接并保持打开，无需再次连接。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口号超出范围（应为 %1），未连接。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口号 %1 不对应任何串口，未连接。请输入 1 或更大的串口号。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法打开串口 %1：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口 %1 已断开：%2。设备恢复后请再次点击“连 接”。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Monitorfrm</name>
    <message>
        <source>PELX-RS485上位机调试软件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开软件后，首先输入串口号，然后点击一次连接按钮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备ID号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入输出测试---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>说明：读取后变红色说明有效！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I1：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I2：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IN3：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IN4：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0不回零 1回零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模式1-5对应值：0，1，2，3，4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1缓慢停 2立即停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0正反触发方式 1正反点动方式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收数据显示：（点击上面的控制按钮，有数据显示则表示通信正常）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连 接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设定ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2个LED灯单独控制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点 亮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>熄 灭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>说明：正转运行直到IN3输入有效，反转运行直到IN4有效才停。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>步进电机测试---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行距离（脉冲数）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>反转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运 行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停 止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1600</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确 定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>步进电机参数设定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>步进角：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>细分数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行方向：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>调频（速度，单位为：RPM）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加减频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HZ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行速度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RPM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OC1_ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OC1_OF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OC2_ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OC2_OF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OC3_ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OC3_OF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取I1\I2状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取IN3\IN4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上电回零设定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行模式设定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止模式设定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模式5设定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读是否运行到位</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pelx::Monitorfrm</name>
    <message>
        <source>反向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正向</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
