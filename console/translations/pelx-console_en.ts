<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Hints</name>
    <message>
        <source>设备ID号</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>%1～%2 的整数</source>
        <translation>an integer %1–%2</translation>
    </message>
    <message>
        <source>通道号</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>步进角</source>
        <translation>Step angle</translation>
    </message>
    <message>
        <source>%1～%2（按 %3 取整）</source>
        <translation>%1–%2 (rounded to %3)</translation>
    </message>
    <message>
        <source>细分数</source>
        <translation>Subdivision</translation>
    </message>
    <message>
        <source>启动频率</source>
        <translation>Start frequency</translation>
    </message>
    <message>
        <source>运行方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>反向 或 正向</source>
        <translation>Rev or Fwd</translation>
    </message>
    <message>
        <source>加减频率</source>
        <translation>Ramp frequency</translation>
    </message>
    <message>
        <source>运行速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>运行距离</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>上电回零设定值</source>
        <translation>Power-on homing value</translation>
    </message>
    <message>
        <source>运行模式设定值</source>
        <translation>Run mode value</translation>
    </message>
    <message>
        <source>停止模式设定值</source>
        <translation>Stop mode value</translation>
    </message>
    <message>
        <source>模式5设定值</source>
        <translation>Mode 5 value</translation>
    </message>
    <message>
        <source>输入输出功能号</source>
        <translation>I/O function number</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>%1超出范围（应为 %2），未发送。</source>
        <translation>%1 is out of range (must be %2); nothing sent.</translation>
    </message>
    <message>
        <source>串口未连接，未发送。请先输入串口号并点击“连 接”。</source>
        <translation>The port is not connected; nothing sent. Type the port number and click &quot;Connect&quot; first.</translation>
    </message>
    <message>
        <source>串口写入失败，未发送：%1</source>
        <translation>Writing to the port failed; nothing sent: %1</translation>
    </message>
    <message>
        <source>已连接：%1</source>
        <translation>Connected: %1</translation>
    </message>
    <message>
        <source>串口 %1 已连接并保持打开，无需再次连接。</source>
        <translation>Port %1 is connected and stays open; no need to connect again.</translation>
    </message>
    <message>
        <source>串口号超出范围（应为 %1），未连接。</source>
        <translation>Port number out of range (must be %1); not connected.</translation>
    </message>
    <message>
        <source>无法打开串口 %1：%2</source>
        <translation>Cannot open port %1: %2</translation>
    </message>
    <message>
        <source>%1 被其他程序占用</source>
        <translation>%1 is in use by another program</translation>
    </message>
    <message>
        <source>%1 不存在；当前没有串口</source>
        <translation>%1 does not exist; no serial port is present</translation>
    </message>
    <message>
        <source>%1 不存在；现有端口：%2</source>
        <translation>%1 does not exist; present: %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>驱动连续 %1 次读取都没有数据，视为设备已移除</source>
        <translation>the driver ended %1 reads in a row with no byte; the device is taken as gone</translation>
    </message>
    <message>
        <source>驱动连续 %1 次写入都未发出数据，视为设备已移除</source>
        <translation>the driver ended %1 writes in a row with no byte sent; the device is taken as gone</translation>
    </message>
    <message>
        <source>设备已挂断：已拔出，或另一端已关闭</source>
        <translation>the device hung up: unplugged, or its other end closed</translation>
    </message>
    <message>
        <source>串口 %1 已断开：%2。设备恢复后请再次点击“连 接”。</source>
        <translation>Port %1 was lost: %2. Click &quot;Connect&quot; again once the device is back.</translation>
    </message>
    <message>
        <source>串口 %1 不收数据：%2 字节未能发出，后面的命令暂不发送。请检查 USB 转换器和线路。</source>
        <translation>Port %1 takes no data: %2 bytes could not go out, and further commands are held back. Check the USB adapter and the line.</translation>
    </message>
    <message>
        <source>没有收到任何字节</source>
        <translation>no byte at all</translation>
    </message>
    <message>
        <source>只收到 %1 字节</source>
        <translation>only %1 bytes</translation>
    </message>
    <message>
        <source>数据读取没有收到参数块（%1 秒内%2）。请检查设备ID号是否与板卡一致。其后的应答照常显示。</source>
        <translation>&quot;Read data&quot; got no parameter block (%2 within %1 s). Check that the device ID is the board&apos;s. Later answers show as usual.</translation>
    </message>
    <message>
        <source>已连接 %1（%2）</source>
        <translation>Connected to %1 (%2)</translation>
    </message>
    <message>
        <source>已连接 %1，板卡没有应答：请检查设备ID号和接线</source>
        <translation>Connected to %1; no answer: check ID, wiring</translation>
    </message>
    <message>
        <source>已连接 %1，串口不收数据：请检查 USB 转换器</source>
        <translation>Connected to %1; port takes no data: check adapter</translation>
    </message>
    <message>
        <source>已断开，请再次点击“连 接”：%1（%2）</source>
        <translation>Lost, click &quot;Connect&quot; again: %1 (%2)</translation>
    </message>
    <message>
        <source>数据读取没有收到完好的参数块（收到 %1 字节，其中没有参数块）。请检查设备ID号和接线。其后的应答照常显示。</source>
        <translation>&quot;Read data&quot; got no whole parameter block (%1 bytes came, none of them a block). Check the device ID and the wiring. Later answers show as usual.</translation>
    </message>
    <message>
        <source>正在打开串口 %1，请稍候。</source>
        <translation>Port %1 is still opening; please wait.</translation>
    </message>
    <message>
        <source>正在打开 %1…</source>
        <translation>Opening %1…</translation>
    </message>
    <message>
        <source>串口 %1 不能切换 RTS，由 RTS 切换方向的 RS-485 转换器不会发出帧；请改用自动切换方向的转换器。</source>
        <translation>Port %1 cannot switch RTS: an RS-485 converter switched by RTS will not send the frames; use one that switches by itself.</translation>
    </message>
    <message>
        <source>%1 已重新接入，请点击“连 接”</source>
        <translation>%1 is back: click &quot;Connect&quot;</translation>
    </message>
    <message>
        <source>设备ID号 %1（%2）不能使用：它在命令的第 2 字节是 %3 的代码，线上每块板卡都会执行，未发送。请换一个ID号。</source>
        <translation>Device ID %1 (%2) cannot be used: in byte 2 of a command it is the code of %3, which every board on the line obeys; nothing sent. Choose another ID.</translation>
    </message>
    <message>
        <source>设定ID</source>
        <translation>Set ID</translation>
    </message>
    <message>
        <source>读取ID</source>
        <translation>Read ID</translation>
    </message>
    <message>
        <source>%1 %2（数据读取发给了 %3）</source>
        <translation>%1 %2 (the read-back went to %3)</translation>
    </message>
    <message>
        <source>%1 %2（应为 %3～%4）</source>
        <translation>%1 %2 (must be %3 to %4)</translation>
    </message>
    <message>
        <source>参数块可能有误：%1 不是板卡能保存的值。字段显示的是收到的内容；请再次点击“数据读取”核对。</source>
        <translation>The parameter block may be garbled: %1 is not a value a board holds. The fields show what came; click &quot;Read data&quot; again to check.</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已连接 %1，参数块可能有误：请再次点击“数据读取”</source>
        <translation>Connected to %1; block may be garbled: read again</translation>
    </message>
    <message>
        <source>已断开连接 %1：点击“连 接”可再次打开串口</source>
        <translation>Disconnected from %1: click &quot;Connect&quot; to open a port</translation>
    </message>
    <message>
        <source>当前没有串口</source>
        <translation>no serial port is present</translation>
    </message>
    <message>
        <source>现有端口：%1</source>
        <translation>present: %1</translation>
    </message>
    <message>
        <source>没有这个文件或设备</source>
        <translation>no such file or device</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>不允许这个操作</source>
        <translation>operation not permitted</translation>
    </message>
    <message>
        <source>设备正忙（被占用）</source>
        <translation>the device is busy (in use)</translation>
    </message>
    <message>
        <source>输入/输出错误（设备没有响应或已拔出）</source>
        <translation>input/output error (the device does not respond, or was pulled)</translation>
    </message>
    <message>
        <source>没有这个设备（或设备已拔出）</source>
        <translation>no such device (or it was pulled)</translation>
    </message>
    <message>
        <source>不是串口设备</source>
        <translation>not a serial device</translation>
    </message>
    <message>
        <source>设备暂时不可用，请稍后再试</source>
        <translation>the device is not available for now; try again later</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>操作超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>连接已断开（管道破裂）</source>
        <translation>the connection broke (broken pipe)</translation>
    </message>
    <message>
        <source>没有输入串口号，未连接。请输入串口号或设备名。%1。</source>
        <translation>No port given; not connected. Type a port number or a device name; %1.</translation>
    </message>
    <message>
        <source>串口号 %1 不对应任何串口，未连接。请输入 1 或更大的串口号。%2。</source>
        <translation>Port number %1 stands for no port; not connected. Type 1 or more; %2.</translation>
    </message>
    <message>
        <source>串口 %1 不存在，未连接。%2。</source>
        <translation>Port %1 does not exist; not connected. %2.</translation>
    </message>
    <message>
        <source>%1 不是串口，未连接。</source>
        <translation>%1 is not a serial port; not connected.</translation>
    </message>
    <message>
        <source>没有权限使用 %1：只有它的所有者可以使用。</source>
        <translation>Permission denied for %1: only its owner may use it.</translation>
    </message>
    <message>
        <source>没有权限使用 %1：请把当前用户加入 %2 组（然后重新登录）。</source>
        <translation>Permission denied for %1: add yourself to the %2 group (then log in again).</translation>
    </message>
    <message>
        <source>串口 %1 被其他程序占用，未连接。请先关闭使用它的程序。</source>
        <translation>Port %1 is in use by another program; not connected. Close that program first.</translation>
    </message>
    <message>
        <source>串口 %1 被进程 %2（%3）占用，未连接。请先关闭那个程序。</source>
        <translation>Port %1 is in use by process %2 (%3); not connected. Close that program first.</translation>
    </message>
    <message>
        <source>串口 %1 被锁文件 %2 锁住：它属于已经结束的进程 %3，本程序无权删除它。请删除它（sudo rm %2）后再次点击“连 接”。</source>
        <translation>Port %1 is locked by %2, a lock file of process %3, which has gone, and this program may not remove it. Remove it (sudo rm %2), then click &quot;Connect&quot; again.</translation>
    </message>
    <message>
        <source>无法写入串口 %1 的锁文件，未连接：文件大小上限（ulimit -f）只有 %2 字节。</source>
        <translation>Cannot write the lock file of port %1; not connected: the file size limit (ulimit -f) is %2 bytes.</translation>
    </message>
    <message>
        <source>无法写入串口 %1 的锁文件，未连接：%2</source>
        <translation>Cannot write the lock file of port %1; not connected: %2</translation>
    </message>
</context>
<context>
    <name>Monitorfrm</name>
    <message>
        <source>PELX-RS485上位机调试软件</source>
        <translation>PELX-RS485 Commissioning Console</translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>打开软件后，首先输入串口号，然后点击一次连接按钮</source>
        <translation>Type the port number, then click Connect once</translation>
    </message>
    <message>
        <source>设备ID号</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>输入输出测试---</source>
        <translation>I/O test ---</translation>
    </message>
    <message>
        <source>说明：读取后变红色说明有效！</source>
        <translation>Note: red = active!</translation>
    </message>
    <message>
        <source>I1：</source>
        <translation>I1:</translation>
    </message>
    <message>
        <source>I2：</source>
        <translation>I2:</translation>
    </message>
    <message>
        <source>IN3：</source>
        <translation>IN3:</translation>
    </message>
    <message>
        <source>IN4：</source>
        <translation>IN4:</translation>
    </message>
    <message>
        <source>0不回零 1回零</source>
        <translation>0 none, 1 home</translation>
    </message>
    <message>
        <source>模式1-5对应值：0，1，2，3，4</source>
        <translation>Modes 1–5 are values 0,1,2,3,4</translation>
    </message>
    <message>
        <source>1缓慢停 2立即停</source>
        <translation>1 slow, 2 at once</translation>
    </message>
    <message>
        <source>0正反触发方式 1正反点动方式</source>
        <translation>0 trigger, 1 jog (fwd/rev)</translation>
    </message>
    <message>
        <source>接收数据显示：（点击上面的控制按钮，有数据显示则表示通信正常）</source>
        <translation>Received data (click a button above: data here means the line works)</translation>
    </message>
    <message>
        <source>连 接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>设定ID</source>
        <translation>Set ID</translation>
    </message>
    <message>
        <source>读取ID</source>
        <translation>Get ID</translation>
    </message>
    <message>
        <source>2个LED灯单独控制</source>
        <translation>The 2 LEDs</translation>
    </message>
    <message>
        <source>点 亮</source>
        <translation>LED on</translation>
    </message>
    <message>
        <source>熄 灭</source>
        <translation>LED off</translation>
    </message>
    <message>
        <source>说明：正转运行直到IN3输入有效，反转运行直到IN4有效才停。</source>
        <translation>Forward runs until IN3 is active, reverse until IN4 is active.</translation>
    </message>
    <message>
        <source>步进电机测试---</source>
        <translation>Motor test ---</translation>
    </message>
    <message>
        <source>运行距离（脉冲数）</source>
        <translation>Distance (pulses)</translation>
    </message>
    <message>
        <source>正转</source>
        <translation>Fwd</translation>
    </message>
    <message>
        <source>反转</source>
        <translation>Rev</translation>
    </message>
    <message>
        <source>运 行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停 止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>确 定</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>数据保存</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>数据读取</source>
        <translation>Read data</translation>
    </message>
    <message>
        <source>步进电机参数设定</source>
        <translation>Motor parameters</translation>
    </message>
    <message>
        <source>步进角：</source>
        <translation>Angle:</translation>
    </message>
    <message>
        <source>细分数：</source>
        <translation>Subdiv:</translation>
    </message>
    <message>
        <source>启动频率：</source>
        <translation>Start Hz:</translation>
    </message>
    <message>
        <source>运行方向：</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>调频（速度，单位为：RPM）</source>
        <translation>Speed (in RPM)</translation>
    </message>
    <message>
        <source>加减频率：</source>
        <translation>Ramp:</translation>
    </message>
    <message>
        <source>HZ</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>运行速度：</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>RPM</source>
        <translation>RPM</translation>
    </message>
    <message>
        <source>OC1_ON</source>
        <translation>OC1 ON</translation>
    </message>
    <message>
        <source>OC1_OF</source>
        <translation>OC1 OFF</translation>
    </message>
    <message>
        <source>OC2_ON</source>
        <translation>OC2 ON</translation>
    </message>
    <message>
        <source>OC2_OF</source>
        <translation>OC2 OFF</translation>
    </message>
    <message>
        <source>OC3_ON</source>
        <translation>OC3 ON</translation>
    </message>
    <message>
        <source>OC3_OF</source>
        <translation>OC3 OFF</translation>
    </message>
    <message>
        <source>读取I1\I2状态</source>
        <translation>Read I1/I2</translation>
    </message>
    <message>
        <source>读取IN3\IN4</source>
        <translation>Read IN3/IN4</translation>
    </message>
    <message>
        <source>上电回零设定</source>
        <translation>Homing</translation>
    </message>
    <message>
        <source>运行模式设定</source>
        <translation>Run mode</translation>
    </message>
    <message>
        <source>停止模式设定</source>
        <translation>Stop mode</translation>
    </message>
    <message>
        <source>模式5设定</source>
        <translation>Mode 5</translation>
    </message>
    <message>
        <source>读是否运行到位</source>
        <translation>Reached?</translation>
    </message>
</context>
<context>
    <name>PortHelp</name>
    <message>
        <source>  …另有 %1 个未列出</source>
        <translation>  … and %1 more not listed</translation>
    </message>
    <message>
        <source>当前未找到串口</source>
        <translation>No serial port found right now</translation>
    </message>
    <message>
        <source>当前的串口（在此输入 → 打开的设备）：</source>
        <translation>Serial ports now (type here → device opened):</translation>
    </message>
    <message>
        <source>环境变量 PELX_COM&lt;N&gt;（端口号 → 设备）：</source>
        <translation>Environment variables PELX_COM&lt;N&gt; (port number → device):</translation>
    </message>
    <message>
        <source>存在</source>
        <translation>present</translation>
    </message>
    <message>
        <source>不存在</source>
        <translation>absent</translation>
    </message>
    <message>
        <source>  %1 → %2（端口号无效，不会使用）</source>
        <translation>  %1 → %2 (not a valid port number, not used)</translation>
    </message>
    <message>
        <source>端口号 N 对应 COMN</source>
        <translation>Port number N opens COMN</translation>
    </message>
    <message>
        <source>端口号 N 对应 /dev/ttyS(N-1)；USB 转 RS-485 适配器 (/dev/ttyUSB0、/dev/ttyACM0) 请直接输入设备名</source>
        <translation>Port number N opens /dev/ttyS(N-1); for a USB RS-485 adapter (/dev/ttyUSB0, /dev/ttyACM0) type the device name</translation>
    </message>
    <message>
        <source>设置了环境变量 PELX_COM&lt;N&gt; 时，端口号 N 改为打开它所指的设备</source>
        <translation>When PELX_COM&lt;N&gt; is set, port number N opens the device it names instead</translation>
    </message>
    <message>
        <source>，驱动 %1</source>
        <translation>, driver %1</translation>
    </message>
    <message>
        <source>接收：线路安静 %1 ms 即取走一个回复（%2）；环境变量 PELX_QUIET_MS 可另设 %3..%4 ms</source>
        <translation>Receiving: a reply is taken once the line is quiet for %1 ms (%2); PELX_QUIET_MS can set %3..%4 ms instead</translation>
    </message>
    <message>
        <source>由环境变量 PELX_QUIET_MS=%1 指定</source>
        <translation>set by PELX_QUIET_MS=%1</translation>
    </message>
    <message>
        <source>；PELX_QUIET_MS=“%1”无效（应为 %2..%3 的整数），未采用</source>
        <translation>; PELX_QUIET_MS=&quot;%1&quot; is not valid (must be an integer %2..%3), not used</translation>
    </message>
    <message>
        <source>本机串口%1：五个字符时间，至少 %2 ms%3</source>
        <translation>built-in serial port%1: five character times, at least %2 ms%3</translation>
    </message>
    <message>
        <source>USB 转串口%1，延迟计时器 %2 ms：加 %3 ms 余量和两个字符时间，至少 %4 ms%5</source>
        <translation>USB serial adapter%1, latency timer %2 ms: plus %3 ms margin and two character times, at least %4 ms%5</translation>
    </message>
    <message>
        <source>USB 转串口%1，读不到其延迟计时器%2</source>
        <translation>USB serial adapter%1, its latency timer cannot be read%2</translation>
    </message>
    <message>
        <source>伪终端，其后的程序或网络串口可能分段送出%1</source>
        <translation>pseudo-terminal: the program or network port behind it may send in pieces%1</translation>
    </message>
    <message>
        <source>设备类型未知%1</source>
        <translation>unknown kind of device%1</translation>
    </message>
    <message>
        <source>序列号 %1</source>
        <translation>serial number %1</translation>
    </message>
</context>
<context>
    <name>TraceText</name>
    <message>
        <source>反向</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>正向</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正转</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>反转</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>数据保存</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>数据读取</source>
        <translation>Read data</translation>
    </message>
    <message>
        <source>读是否运行到位</source>
        <translation>Ask whether the run reached its target</translation>
    </message>
    <message>
        <source>读取ID</source>
        <translation>Read ID</translation>
    </message>
    <message>
        <source>LED 熄灭</source>
        <translation>LED off</translation>
    </message>
    <message>
        <source>LED 点亮</source>
        <translation>LED on</translation>
    </message>
    <message>
        <source>OC%1 打开</source>
        <translation>OC%1 on</translation>
    </message>
    <message>
        <source>OC%1 关闭</source>
        <translation>OC%1 off</translation>
    </message>
    <message>
        <source>读取 IN3/IN4</source>
        <translation>Read IN3/IN4</translation>
    </message>
    <message>
        <source>读取 I1/I2 状态</source>
        <translation>Read I1/I2 state</translation>
    </message>
    <message>
        <source>输入输出功能 %1</source>
        <translation>I/O function %1</translation>
    </message>
    <message>
        <source>（参数 %1）</source>
        <translation> (argument %1)</translation>
    </message>
    <message>
        <source>不是控制台的命令帧</source>
        <translation>not a command frame of the console</translation>
    </message>
    <message>
        <source>（设备 %1，通道 %2）</source>
        <translation> (device %1, channel %2)</translation>
    </message>
    <message>
        <source>（设备 %1）</source>
        <translation> (device %1)</translation>
    </message>
    <message>
        <source>，校验和错误</source>
        <translation>, wrong checksum</translation>
    </message>
    <message>
        <source>%1 状态：均无效</source>
        <translation>%1: neither active</translation>
    </message>
    <message>
        <source>%1 状态：%2 有效</source>
        <translation>%1: %2 active</translation>
    </message>
    <message>
        <source>%1 状态：%2、%3 均有效</source>
        <translation>%1: %2 and %3 active</translation>
    </message>
    <message>
        <source>%1 状态：%2 未解读</source>
        <translation>%1: state %2 not interpreted</translation>
    </message>
    <message>
        <source>距离应答</source>
        <translation>distance acknowledged</translation>
    </message>
    <message>
        <source>保存应答</source>
        <translation>save acknowledged</translation>
    </message>
    <message>
        <source>参数块不完整，未解读</source>
        <translation>incomplete parameter block, not interpreted</translation>
    </message>
    <message>
        <source>单个字节，不解码</source>
        <translation>a single byte, not decoded</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source> …（共 %1 字节）</source>
        <translation> … (%1 bytes in all)</translation>
    </message>
    <message>
        <source>首次接收：开头多余的 FF 已丢弃</source>
        <translation>first reception: the stray leading FF was dropped</translation>
    </message>
    <message>
        <source>应答（不解读）</source>
        <translation>answer (not interpreted)</translation>
    </message>
    <message>
        <source>未识别（开头不是 FF EF）</source>
        <translation>not recognised (does not start with FF EF)</translation>
    </message>
    <message>
        <source>参数块：%1</source>
        <translation>parameter block: %1</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>设定%1</source>
        <translation>Set %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>pelx::ConsoleTrace</name>
    <message>
        <source>串口 %1 已断开：%2</source>
        <translation>Port %1 was lost: %2</translation>
    </message>
    <message>
        <source>“%1”%2</source>
        <translation>&quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>串口 %1 已打开（%2）</source>
        <translation>Port %1 opened (%2)</translation>
    </message>
</context>
<context>
    <name>pelx::HelpCards</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>右键</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>窗口空白处、标签、分组框或指示灯上：打开本窗口的菜单</source>
        <translation>on the window&apos;s background, a label, a group box or an indicator: opens the window&apos;s menu</translation>
    </message>
    <message>
        <source>在“串口号”中：列出现有的串口及其适配器名称，选中的写入其串口号或设备名</source>
        <translation>in &quot;Port&quot;: lists the ports present with their adapter names; a choice writes its port number or device name</translation>
    </message>
    <message>
        <source>按窗口的顺序移到下一个控件（Shift+Tab 返回）</source>
        <translation>moves to the next control in the window&apos;s order (Shift+Tab goes back)</translation>
    </message>
    <message>
        <source>提示的含义</source>
        <translation>What the hints mean</translation>
    </message>
    <message>
        <source>操作没有发出时，提示出现在相关的字段或按钮旁，说明原因：字段超出范围（并给出范围）、串口未连接、串口拒绝写入。</source>
        <translation>When an action sends nothing, a hint beside the field or button concerned says why: a field out of its range (with the range), no port connected, a port that refused the write.</translation>
    </message>
    <message>
        <source>命令发出后 %1 毫秒内没有收到任何字节时，提示板卡没有应答，并列出要检查的事项。</source>
        <translation>When not a byte comes back within %1 ms of a command, a hint says that the board did not answer and what to check.</translation>
    </message>
    <message>
        <source>串口断开、参数文件的保存和载入也以提示告知。</source>
        <translation>A port that goes away, and saving and loading parameter files, are told by hints too.</translation>
    </message>
    <message>
        <source>指示灯：红色表示输入有效，白色表示无效或尚未读取。</source>
        <translation>Indicators: red means the input is active, white that it is inactive or not read yet.</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt; 版本 %2</source>
        <translation>&lt;b&gt;%1&lt;/b&gt; version %2</translation>
    </message>
    <message>
        <source>许可：MIT 许可证（随程序附带的 LICENSE 文件）。</source>
        <translation>Licence: the MIT licence (the LICENSE file that comes with the program).</translation>
    </message>
    <message>
        <source>接收数据显示的较早记录存放在临时文件夹 %1 中（pelx-receivelog-*），清空或关闭后删除。</source>
        <translation>The receive log&apos;s older entries are kept in the temporary folder %1 (pelx-receivelog-*) and removed when it is cleared or the console closes.</translation>
    </message>
    <message>
        <source>通信记录的较早行存放在同一文件夹中（pelx-trace-*），清空或关闭后删除。</source>
        <translation>The traffic trace&apos;s older lines are kept in the same folder (pelx-trace-*) and removed when it is cleared or the console closes.</translation>
    </message>
    <message>
        <source>设备ID号 189 和 190 不能使用：它们在命令的第 2 字节是设定ID和读取ID的代码，线上每块板卡都会执行。窗口不向它们发送任何命令，设定ID不接受它们，含有它们的参数文件也不载入。这是为了安全而改变的行为：原来的软件会照样发出这样的命令。</source>
        <translation>Device IDs 189 and 190 cannot be used: in byte 2 of a command they are the codes of Set ID and Read ID, which every board on the line obeys. The window sends no command to them, Set ID does not take them, and a parameter file holding either is not loaded. This is a change made for safety: the original software sent such commands.</translation>
    </message>
    <message>
        <source>保存的记录和参数文件存放在您选择的位置。文件对话框先从文件夹 %1 开始（文档文件夹，没有时为主文件夹）；参数文件的对话框之后从本次运行中上次使用的文件夹开始，接收记录和通信记录的“保存为文本”总是从这里开始。</source>
        <translation>Saved logs and parameter files go where you choose. The file dialogs start in the folder %1 (the documents folder, or the home folder without one); the parameter files&apos; dialogs then start in the folder used last while the console runs, and &quot;Save as text&quot; of the received data and of the traffic trace always starts there.</translation>
    </message>
</context>
<context>
    <name>pelx::Monitorfrm</name>
    <message>
        <source>反向</source>
        <translation>Rev</translation>
    </message>
    <message>
        <source>正向</source>
        <translation>Fwd</translation>
    </message>
    <message>
        <source>接收数据显示</source>
        <translation>Received data</translation>
    </message>
</context>
<context>
    <name>pelx::ParameterFiles</name>
    <message>
        <source>参数文件 (*.json);;所有文件 (*)</source>
        <translation>Parameter files (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>保存参数到文件</source>
        <translation>Save parameters to a file</translation>
    </message>
    <message>
        <source>从文件载入参数</source>
        <translation>Load parameters from a file</translation>
    </message>
    <message>
        <source>无法保存到 %1：%2</source>
        <translation>Cannot save to %1: %2</translation>
    </message>
    <message>
        <source>参数已保存到 %1</source>
        <translation>Parameters saved to %1</translation>
    </message>
    <message>
        <source>，字段未改动。</source>
        <translation>; no field changed.</translation>
    </message>
    <message>
        <source>无法读取文件 %1：%2</source>
        <translation>Cannot read file %1: %2</translation>
    </message>
    <message>
        <source>%1 %2 → %3</source>
        <translation>%1 %2 → %3</translation>
    </message>
    <message>
        <source>已从 %1 载入参数（未发送）：字段与文件相同，没有改动。</source>
        <translation>Parameters loaded from %1 (not sent): the fields already match the file, nothing changed.</translation>
    </message>
    <message>
        <source>已从 %1 载入参数（未发送）。改动的字段：%2。</source>
        <translation>Parameters loaded from %1 (not sent). Fields changed: %2.</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>不是普通文件（是文件夹、管道或设备），未读取</source>
        <translation>not a regular file (a folder, pipe or device); not read</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>文件太大（超过 %1 KB），不是参数文件</source>
        <translation>too large (over %1 KB) to be a parameter file</translation>
    </message>
    <message>
        <source>不是参数文件：内容是 JSON，但不是 JSON 对象</source>
        <translation>not a parameter file: JSON, but not a JSON object</translation>
    </message>
    <message>
        <source>不是 JSON 格式（第 %1 字节处：%2）</source>
        <translation>not JSON (at byte %1: %2)</translation>
    </message>
    <message>
        <source>键 &quot;%1&quot; 出现了不止一次，无法确定取哪个值</source>
        <translation>the key &quot;%1&quot; is given more than once, so which value is meant is unknown</translation>
    </message>
    <message>
        <source>不是参数文件（没有 &quot;format&quot;: &quot;pelx-parameters&quot;）</source>
        <translation>not a parameter file (no &quot;format&quot;: &quot;pelx-parameters&quot;)</translation>
    </message>
    <message>
        <source>参数文件没有格式版本（&quot;version&quot;）</source>
        <translation>the parameter file has no format version (&quot;version&quot;)</translation>
    </message>
    <message>
        <source>参数文件的格式版本不是数字：%1</source>
        <translation>the parameter file&apos;s format version is not a number: %1</translation>
    </message>
    <message>
        <source>参数文件的格式版本是 %1，本程序只能读取版本 %2</source>
        <translation>the parameter file has format version %1; this program reads only version %2</translation>
    </message>
    <message>
        <source>缺少参数 %1</source>
        <translation>parameter %1 is missing</translation>
    </message>
    <message>
        <source>含有未知的参数 %1</source>
        <translation>unknown parameter %1</translation>
    </message>
    <message>
        <source>参数 %1 的值类型不对</source>
        <translation>the value of parameter %1 has the wrong type</translation>
    </message>
    <message>
        <source>参数 %1 的值 %2 不是整数，板卡只接受整数</source>
        <translation>the value %2 of parameter %1 is not a whole number; the board takes whole numbers only</translation>
    </message>
    <message>
        <source>设备ID号 %1 不能使用：它在命令的第 2 字节是设定ID或读取ID的代码，线上每块板卡都会执行</source>
        <translation>device ID %1 cannot be used: in byte 2 of a command it is the code of Set ID or Read ID, which every board on the line obeys</translation>
    </message>
    <message>
        <source>%1的值超出范围（应为 %2）</source>
        <translation>the %1 is out of range (must be %2)</translation>
    </message>
    <message>
        <source>参数 %1 的值超出范围</source>
        <translation>the value of parameter %1 is out of range</translation>
    </message>
    <message>
        <source>%1，参数未保存。</source>
        <translation>%1; parameters not saved.</translation>
    </message>
    <message>
        <source>文件 %1：%2</source>
        <translation>File %1: %2</translation>
    </message>
    <message>
        <source>读取出错（%1）</source>
        <translation>the read failed (%1)</translation>
    </message>
    <message>
        <source>文件 %1 在读取时被改动了（可能正在写入，写完后请再载入）</source>
        <translation>File %1 changed while it was read (being written? load it once it is written)</translation>
    </message>
</context>
<context>
    <name>pelx::ReceiveLog</name>
    <message>
        <source>保存为文本</source>
        <translation>Save as text</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>无法保存到 %1：%2</source>
        <translation>Cannot save to %1: %2</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>粘贴(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>Select &amp;all</translation>
    </message>
    <message>
        <source>清空(&amp;L)</source>
        <translation>C&amp;lear</translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>保存为文本…</source>
        <translation>Save as text…</translation>
    </message>
</context>
<context>
    <name>pelx::SilenceWatch</name>
    <message>
        <source>板卡没有应答：命令已发出，但 %1 毫秒内没有收到任何字节。请检查：串口号 %2 是否就是接板卡的设备（%3）；RS-485 的 A、B 线是否接反；设备ID号 %4 是否与板卡一致；板卡是否上电；通信参数应为 9600 波特、8N1。</source>
        <translation>The board does not answer: the command went out, but no byte came back within %1 ms. Check that port number %2 is the device wired to the board (%3); that the RS-485 A and B wires are not swapped; that device ID %4 matches the board; that the board has power; and that the line is 9600 baud, 8N1.</translation>
    </message>
    <message>
        <source>板卡应答慢：命令发出 %1 毫秒后才收到第一个字节（超过 %2 毫秒）。接线和设备ID号没有问题；这块板卡或转换器应答较慢。</source>
        <translation>The board answers slowly: the first byte came %1 ms after the command (more than %2 ms). Wiring and device ID are fine; this board or adapter is slow to answer.</translation>
    </message>
</context>
<context>
    <name>pelx::TraceModel</name>
    <message>
        <source>发送</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>recv</translation>
    </message>
    <message>
        <source>未发送</source>
        <translation>unsent</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>silent</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>port</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>间隔(ms)</source>
        <translation>Gap (ms)</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>含义</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>另有 %1 行未能写入临时文件，已缺失。</source>
        <translation>%1 more lines could not be written to the temporary file and are missing.</translation>
    </message>
    <message>
        <source>最早的 %1 行已丢弃：临时文件只保留最新的 %2 MiB 记录。</source>
        <translation>The oldest %1 lines were dropped: the temporary file keeps only the newest %2 MiB of the trace.</translation>
    </message>
</context>
<context>
    <name>pelx::TraceWindow</name>
    <message>
        <source>通信记录</source>
        <translation>Traffic trace</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存为文本…</source>
        <translation>Save as text…</translation>
    </message>
    <message>
        <source>保存为CSV…</source>
        <translation>Save as CSV…</translation>
    </message>
    <message>
        <source>保存通信记录</source>
        <translation>Save the traffic trace</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>已复制 %1 行</source>
        <translation>%1 lines copied</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>已保存 %1 行到 %2</source>
        <translation>%1 lines saved to %2</translation>
    </message>
    <message>
        <source>无法保存到 %1：%2</source>
        <translation>Cannot save to %1: %2</translation>
    </message>
    <message>
        <source>共 %1 行</source>
        <translation>%1 lines</translation>
    </message>
    <message>
        <source>，显示最新 %1 行</source>
        <translation>, showing the newest %1</translation>
    </message>
    <message>
        <source>（已暂停显示，记录继续）</source>
        <translation> (display paused, recording goes on)</translation>
    </message>
    <message>
        <source>。</source>
        <translation>. </translation>
    </message>
    <message>
        <source>（最早的 %1 行已丢弃）</source>
        <translation> (the oldest %1 dropped)</translation>
    </message>
</context>
<context>
    <name>pelx::WindowActions</name>
    <message>
        <source>停止电机</source>
        <translation>Stop the motor</translation>
    </message>
    <message>
        <source>通信记录…</source>
        <translation>Traffic trace…</translation>
    </message>
    <message>
        <source>保存参数到文件…</source>
        <translation>Save parameters to a file…</translation>
    </message>
    <message>
        <source>从文件载入参数…</source>
        <translation>Load parameters from a file…</translation>
    </message>
    <message>
        <source>帮助…</source>
        <translation>Help…</translation>
    </message>
    <message>
        <source>关于…</source>
        <translation>About…</translation>
    </message>
    <message>
        <source>最近的参数文件</source>
        <translation>Recent parameter files</translation>
    </message>
    <message>
        <source>RS-485：发送时由 RTS 切换方向</source>
        <translation>RS-485: switch direction by RTS while sending</translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
</context>
<context>
    <name>pelx::accessibility</name>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>有效</source>
        <translation>active</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>inactive</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>not read yet</translation>
    </message>
    <message>
        <source>%1滑块</source>
        <translation>%1 slider</translation>
    </message>
    <message>
        <source>确 定（步进角、细分数）</source>
        <translation>Set step angle and subdivision</translation>
    </message>
    <message>
        <source>确 定（运行方向、启动频率）</source>
        <translation>Set direction and start frequency</translation>
    </message>
    <message>
        <source>确 定（加减频率、运行速度）</source>
        <translation>Set ramp frequency and speed</translation>
    </message>
    <message>
        <source>确 定（运行距离）</source>
        <translation>Set distance</translation>
    </message>
    <message>
        <source>%1 输入</source>
        <translation>%1 input</translation>
    </message>
</context>
</TS>
