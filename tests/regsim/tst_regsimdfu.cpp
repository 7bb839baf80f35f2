// The stand-in boot loader is strict: what a careless DFU host would do wrong it refuses the
// way a boot loader does, so that the service's tests against it mean something.

#include "regsimdfu.h"

#include <libusb.h>

#include <QtTest>

namespace
{

// Both are class requests to an interface and differ in direction alone; the request number passed
// to each transfer tells a download (1) from a clear (4) or an abort (6).
constexpr uint8_t kOut = LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;
constexpr uint8_t kIn = LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;

} // namespace

// init() gives each test function and data row a reset, freshly plugged device with its interface
// claimed. step() then drives it from short text lines, and m_status and m_state carry the last
// status answer from step() to the comparisons.
class TestRegsimDfu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void descriptors();

private:
    // Runs one step ("addr A", "erase A", "write BLOCK SIZE", "upload BLOCK SIZE", "status",
    // "abort", "clear", "wait MS"); returns libusb's result.
    int step(const QString& line);

    libusb_context* m_context = nullptr;
    libusb_device_handle* m_handle = nullptr;
    // init() does not reset these, so compare them after a status step that returned 6. A failed
    // or short answer leaves the previous values in place.
    uint8_t m_status = 0xFF, m_state = 0xFF;
};

void TestRegsimDfu::init()
{
    regsim_dfu_reset();
    regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    QCOMPARE(libusb_init(&m_context), 0);
    m_handle = libusb_open_device_with_vid_pid(m_context, REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT);
    QVERIFY(m_handle);
    QCOMPARE(libusb_claim_interface(m_handle, 0), 0);
    QCOMPARE(libusb_set_interface_alt_setting(m_handle, 0, 0), 0);
}

void TestRegsimDfu::cleanup()
{
    // The handle is closed before its context is released, the order libusb requires.
    if (m_handle)
        libusb_close(m_handle);
    m_handle = nullptr;
    libusb_exit(m_context);
    m_context = nullptr;
}

int TestRegsimDfu::step(const QString& line)
{
    // A missing word reads as an empty string and so as 0. Base 0 takes decimal and 0x forms
    // alike: "write 2 64" gives a = 2 and b = 64. Keep b within the 4096 bytes of data.
    const QStringList words = line.split(' ');
    const QString op = words.value(0);
    const unsigned a = words.value(1).toUInt(nullptr, 0);
    const unsigned b = words.value(2).toUInt(nullptr, 0);
    unsigned char data[4096];
    memset(data, 0xAB, sizeof data);
    if (op == "addr" || op == "erase")
    {
        // The address goes low byte first: "erase 0x1FFFF800" becomes 41 00 F8 FF 1F. It is sent
        // as block 0, which marks a command; the data blocks in these tests start at 2.
        const unsigned char command[5] = {uint8_t(op == "addr" ? 0x21 : 0x41), uint8_t(a), uint8_t(a >> 8),
                                          uint8_t(a >> 16), uint8_t(a >> 24)};
        memcpy(data, command, sizeof command);
        return libusb_control_transfer(m_handle, kOut, 1, 0, 0, data, 5, 1000);
    }
    if (op == "write")
        return libusb_control_transfer(m_handle, kOut, 1, uint16_t(a), 0, data, uint16_t(b), 1000);
    if (op == "upload")
        return libusb_control_transfer(m_handle, kIn, 2, uint16_t(a), 0, data, uint16_t(b), 1000);
    if (op == "status")
    {
        const int result = libusb_control_transfer(m_handle, kIn, 3, 0, 0, data, 6, 1000);
        // In the six-byte DFU status answer, byte 0 is the status, bytes 1 to 3 the poll time and
        // byte 4 the state.
        if (result == 6)
        {
            m_status = data[0];
            m_state = data[4];
        }
        return result;
    }
    if (op == "abort")
        return libusb_control_transfer(m_handle, kOut, 6, 0, 0, nullptr, 0, 1000);
    if (op == "clear")
        return libusb_control_transfer(m_handle, kOut, 4, 0, 0, nullptr, 0, 1000);
    if (op == "wait")
    {
        // The boot loader's own poll time, as a host must wait it.
        QTest::qWait(int(a));
        return 0;
    }
    // This lies outside libusb's own error codes, so a misspelt step cannot pass for a refusal.
    return -1000;
}

void TestRegsimDfu::refusals_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("last");   // the last step's result
    QTest::addColumn<int>("status"); // then the status request's status and state
    QTest::addColumn<int>("state");

    // Two status requests are needed: the first sets the command going, the second reports how it
    // ended.
    const QString ready = "addr 0x08000000|status|status"; // address set, dfuDNLOAD-IDLE
    // The 5 ms wait outlasts the 2 ms poll time that refusals() sets for these rows.
    const QString erased = "erase 0x08000000|status|wait 5|status";
    QTest::newRow("accepted write") << (erased + "|" + ready + "|write 2 64|status|status").split('|') << 6
                                    << 0 << 5;
    // The write transfer itself succeeds with 64 bytes; the error comes with the next status
    // request, as status 5 (memory not erased) and state 10 (dfuERROR).
    QTest::newRow("unerased page") << (ready + "|write 2 64|status").split('|') << 6 << 5 << 10;
    // A request out of turn is stalled, which libusb returns as LIBUSB_ERROR_PIPE; status 15 is
    // the DFU code for a stalled request.
    QTest::newRow("block before its status")
        << (erased + "|" + ready + "|write 2 64|write 3 64").split('|') << int(LIBUSB_ERROR_PIPE) << 15 << 10;
    QTest::newRow("status before its poll time")
        << QString("erase 0x08000000|status|status").split('|') << int(LIBUSB_ERROR_PIPE) << 15 << 10;
    QTest::newRow("outside the layout")
        << (erased + "|addr 0x08100000|status|status|write 2 64|status").split('|') << 6 << 8 << 10;
    // The abort leaves the download so that the address can be set again. With no second erase,
    // the same 64 bytes meet programmed memory and end in status 6.
    QTest::newRow("bytes written twice")
        << (erased + "|" + ready + "|write 2 64|status|status|abort|" + ready + "|write 2 64|status")
               .split('|')
        << 6 << 6 << 10;
    QTest::newRow("upload while downloading")
        << (ready + "|upload 2 64").split('|') << int(LIBUSB_ERROR_PIPE) << 15 << 10;
    QTest::newRow("erase of option bytes") << QString("erase 0x1FFFF800|status").split('|') << 6 << 8 << 10;
}

void TestRegsimDfu::refusals()
{
    QFETCH(QStringList, steps);
    QFETCH(int, last);
    QFETCH(int, status);
    QFETCH(int, state);
    // The row is picked by its tag text, so renaming it would lose the 60-second poll time that
    // makes its second status request too early.
    regsim_dfu_set_poll_ms(QByteArray(QTest::currentDataTag()) == "status before its poll time" ? 60000 : 2,
                           0);
    int result = 0;
    for (const QString& s : steps)
        result = step(s);
    QCOMPARE(result, last);
    // A row that ends in a successful status has already stored the answer. The early status
    // request ends in a stall and stores nothing, so the status is asked again here.
    if (steps.last() != "status" || result != 6)
        QCOMPARE(step("status"), 6);
    QCOMPARE(int(m_status), status);
    QCOMPARE(int(m_state), state);
    // Out of dfuERROR only by clearing the status.
    if (state == 10)
    {
        QCOMPARE(step("abort"), int(LIBUSB_ERROR_PIPE));
        QCOMPARE(step("clear"), 0);
        QCOMPARE(step("status"), 6);
        QCOMPARE(int(m_state), 2);
    }
}

void TestRegsimDfu::descriptors()
{
    libusb_config_descriptor* config = nullptr;
    QCOMPARE(libusb_get_config_descriptor(libusb_get_device(m_handle), 0, &config), 0);
    const libusb_interface& interface = config->interface[0];
    QCOMPARE(interface.num_altsetting, 2);
    const libusb_interface_descriptor& alt = interface.altsetting[0];
    QCOMPARE(int(alt.bInterfaceClass), 0xFE);
    QCOMPARE(int(alt.bInterfaceSubClass), 1);
    QCOMPARE(int(alt.bInterfaceProtocol), 2);
    QCOMPARE(alt.extra_length, 9);
    // The transfer size stands in bytes 5 and 6 of the nine-byte DFU functional descriptor, low
    // byte first.
    QCOMPARE(alt.extra[5] | (alt.extra[6] << 8), REGSIM_DFU_TRANSFER_SIZE);
    unsigned char text[256];
    QVERIFY(libusb_get_string_descriptor_ascii(m_handle, interface.altsetting[1].iInterface, text,
                                               sizeof text) > 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(text)), QByteArray(REGSIM_DFU_OPTION_LAYOUT));
    libusb_free_config_descriptor(config);

    // The handle is still open here, so the next request fails with "no device"; cleanup() closes
    // the handle afterwards.
    regsim_dfu_unplug();
    QCOMPARE(step("status"), int(LIBUSB_ERROR_NO_DEVICE));
}

QTEST_GUILESS_MAIN(TestRegsimDfu)
#include "tst_regsimdfu.moc"
