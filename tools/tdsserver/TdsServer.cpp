/*
 * Serves database clients over TCP on the loopback address, speaking the TDS protocol and passing
 * each SQL batch to a driver made by the factory. The accept loop gives each connection its own
 * thread and Session, which logs the client in and then reads requests until the client goes away.
 * Results come back through BatchSink, which turns the driver's callbacks into tokens that Session
 * cuts into packets. A DONE token waits until it is known whether more follows. Options can delay,
 * flood, cut or never finish a reply. listen() comes first, then run() or start(), then stop().
 */
#include "TdsServer.h"

#include "TlsChannel.h"

#include "data/DataError.h"
#include "data/ResultSet.h"

#include <QStringDecoder>
#include <QtNumeric>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tdsserver {

namespace {

// Packet types and status bits of the protocol.
constexpr uint8_t kSqlBatch = 0x01;
constexpr uint8_t kRpc = 0x03;
constexpr uint8_t kReply = 0x04;
constexpr uint8_t kAttention = 0x06;
constexpr uint8_t kLogin7 = 0x10;
constexpr uint8_t kPrelogin = 0x12;
constexpr uint8_t kEom = 0x01;

// PRELOGIN ENCRYPTION values.
constexpr uint8_t kEncryptOn = 0x01;
constexpr uint8_t kEncryptNotSupported = 0x02;
constexpr uint8_t kIgnore = 0x02;

// Token types.
constexpr uint8_t kTokColMetadata = 0x81;
constexpr uint8_t kTokError = 0xAA;
constexpr uint8_t kTokInfo = 0xAB;
constexpr uint8_t kTokLoginAck = 0xAD;
constexpr uint8_t kTokRow = 0xD1;
constexpr uint8_t kTokEnvChange = 0xE3;
constexpr uint8_t kTokDone = 0xFD;

// DONE status bits.
constexpr uint16_t kDoneMore = 0x0001;
constexpr uint16_t kDoneError = 0x0002;
constexpr uint16_t kDoneCount = 0x0010;
constexpr uint16_t kDoneAttn = 0x0020;

constexpr uint32_t kTds74 = 0x74000004;
// From this version on wide() is true and some fields grow: the row count in DONE to 8 bytes, the
// user type in the metadata and the line number in messages to 4.
constexpr uint32_t kTds72 = 0x72090002;

// Latin1_General_CI_AS, the collation every character column and the session report.
constexpr uint8_t kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

constexpr int kMaxNVarChar = 4000;   // characters of the declared NVARCHAR columns
constexpr int kLookaheadRows = 256;  // rows held back to choose numeric column types
// Limits the payload of a whole message, summed over its packets; readMessage gives up on the
// connection beyond it.
constexpr std::size_t kMaxMessage = 64u << 20;

const QString kServerName = QStringLiteral("TESTSERVER");

// Neither this nor Interrupted derives from std::exception, so both pass the std::exception
// handler in runBatch instead of being reported to the client as an SQL error.
struct ClientGone {};
struct Interrupted {}; // attention or a dropped connection stops the driver

// An unsigned 128-bit magnitude, as DECIMAL(38) carries it on the wire.
struct Magnitude {
    uint64_t low = 0;
    uint64_t high = 0;

    // *this * 10 + digit; false when it leaves 128 bits.
    bool timesTenPlus(unsigned digit)
    {
        // The low word times ten in 32-bit halves, so the carry into the high word is exact.
        const uint64_t a = (low & 0xFFFFFFFFu) * 10 + digit;
        // The carry out of the lower half goes into the upper one. With low = 0xFFFFFFFF and digit
        // 5, a is 0x9FFFFFFFB, b is 9, and low becomes 0x9FFFFFFFB.
        const uint64_t b = (low >> 32) * 10 + (a >> 32);
        low = (b << 32) | (a & 0xFFFFFFFFu);
        uint64_t scaled = 0;
        // What b holds above 32 bits is at most 9 and is the carry into the high word.
        return !qMulOverflow(high, uint64_t(10), &scaled) && !qAddOverflow(scaled, b >> 32, &high);
    }
};

// A plain decimal number as text: sign, digits, optional fraction.
struct Number {
    bool negative = false;
    bool integral = true;
    int scale = 0;
    int digits = 0;
    Magnitude magnitude;
};

// Exact parse without exponents. "-0.050" gives negative, scale 3, magnitude 50 and digits 2,
// because leading zeros do not count as digits. Blanks, a second dot, or text with no digit at all
// give nullopt.
std::optional<Number> parseNumber(std::string_view s)
{
    Number n;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        n.negative = s[i++] == '-';
    bool any = false;
    bool dot = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !dot) {
            dot = true;
            n.integral = false;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        if (n.digits > 0 || c != '0')
            ++n.digits;
        // Thirty-eight nines still lie below 2^128 (about 3.4e38), so this limit is reached before
        // the magnitude can overflow.
        if (n.digits > 38)
            return std::nullopt;
        if (!n.magnitude.timesTenPlus(unsigned(c - '0')))
            return std::nullopt;
        if (dot)
            ++n.scale;
    }
    if (!any)
        return std::nullopt;
    return n;
}

// A number in any form the engine writes, exponents included.
std::optional<double> parseFloat(std::string_view s)
{
    // strtod needs a terminated string, which a string_view does not promise, so the text is
    // copied into a buffer of 64 characters plus the terminator.
    if (s.empty() || s.size() > 64)
        return std::nullopt;
    char buf[65];
    std::memcpy(buf, s.data(), s.size());
    buf[s.size()] = '\0';
    char *end = nullptr;
    const double v = std::strtod(buf, &end);
    // The whole text must have been used, so "1e5x" is refused, and so is "1e999", which overflows
    // to infinity.
    if (end != buf + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool fitsInt64(const Number &n)
{
    if (!n.integral)
        return false;
    // The negative range reaches one further: -9223372036854775808 fits, while the same digits
    // without the sign do not.
    const uint64_t limit = n.negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    return n.magnitude.high == 0 && n.magnitude.low <= limit;
}

enum class Wire { NVarChar, NVarCharMax, BigInt, Decimal, Float };

// scale counts only for Wire::Decimal; wire and scale are settled in releaseHeld, before the
// metadata goes out.
struct OutColumn {
    Wire wire = Wire::NVarChar;
    int scale = 0;
    std::u16string name;
};

class BatchSink;

// One client's connection, used by one thread, so its own members need no lock. It borrows the
// socket: the thread that runs it closes the descriptor after run() returns.
class Session {
public:
    // server, factory and the counter are kept as references and must outlive the session;
    // TdsServer::stop() joins the session threads for that reason. The options copied here serve
    // the login, and runBatch replaces them.
    Session(int fd, TdsServer &server, const DriverFactory &factory, uint16_t spid,
            std::atomic<int> &attentionsAcknowledged)
        : m_fd(fd), m_server(server), m_options(server.options()), m_factory(factory), m_spid(spid),
          m_attentionsAcknowledged(attentionsAcknowledged)
    {
        m_out.reserve(32768);
    }

    void run()
    {
        // An exception leaving a thread would end the whole process, so the ways a session can
        // stop are caught here. A handshake that returns false leaves no driver behind, so the
        // early return skips no close().
        try {
            if (!handshake())
                return;
            serve();
        } catch (const ClientGone &) {
        } catch (const Interrupted &) {
        } catch (const std::exception &) {
        }
        if (m_driver) {
            try {
                m_driver->close();
            } catch (...) {
            }
        }
    }

private:
    friend class BatchSink;

    // ---- input ----

    bool readExact(uint8_t *p, std::size_t n)
    {
        // A stream read may deliver less than was asked for, so this goes on until n bytes are
        // there. An orderly end and an error both come back as false.
        while (n > 0) {
            const ssize_t got = m_tls ? m_tls->read(p, n) : ::recv(m_fd, p, n, 0);
            if (got == 0)
                return false;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += got;
            n -= std::size_t(got);
        }
        return true;
    }

    // One whole request; false once the client is gone.
    bool readMessage(uint8_t &type, uint8_t &status, std::vector<uint8_t> &payload)
    {
        payload.clear();
        for (;;) {
            uint8_t h[8];
            if (!readExact(h, 8))
                return false;
            // The length is big-endian and counts the 8 header bytes: 0x01 0x00 means 256, so 248
            // bytes of payload follow. Anything below 8 would make the subtraction below wrap
            // around.
            const std::size_t len = (std::size_t(h[2]) << 8) | h[3];
            if (len < 8)
                return false;
            // Each packet overwrites type and status, so the caller sees those of the last packet,
            // while the payload is joined from all of them.
            type = h[0];
            status = h[1];
            const std::size_t old = payload.size();
            if (old + len - 8 > kMaxMessage)
                return false;
            payload.resize(old + len - 8);
            if (!readExact(payload.data() + old, len - 8))
                return false;
            if (status & kEom)
                return true;
        }
    }

    // Looks at the socket without blocking longer than timeoutMs: true when
    // an ATTENTION arrived. Throws ClientGone when the client went away.
    bool pollAttention(int timeoutMs)
    {
        // An attention stays noted until runBatch clears it, so later calls return at once without
        // touching the socket.
        if (m_attention)
            return true;
        pollfd pfd{m_fd, POLLIN, 0};
        // Bytes the TLS channel has already taken from the socket would not wake poll(), so the
        // channel is asked first.
        const int r = m_tls && m_tls->pending() ? 1 : ::poll(&pfd, 1, timeoutMs);
        if (r <= 0)
            return false;
        uint8_t type = 0, status = 0;
        std::vector<uint8_t> payload;
        if (!readMessage(type, status, payload))
            throw ClientGone{};
        // With ignoreAttention the message is still read off the socket, but leaves no trace in
        // m_attention.
        if (type == kAttention && !m_options.ignoreAttention)
            m_attention = true;
        // Anything else sent in the middle of a reply breaks the protocol; drop it.
        return m_attention;
    }

    // Waits ms milliseconds, or less when an attention arrives (true then).
    bool waitWatchingAttention(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // The remaining time is worked out anew on each pass, because pollAttention also
            // returns early for messages that are no attention. The cast drops fractions, so less
            // than one millisecond counts as expired.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return m_attention;
            if (pollAttention(int(left.count())))
                return true;
        }
    }

    // Reads and drops whatever the client sends until it goes away.
    [[noreturn]] void holdUntilClientLeaves()
    {
        uint8_t type = 0, status = 0;
        std::vector<uint8_t> payload;
        while (readMessage(type, status, payload)) {
        }
        throw ClientGone{};
    }

    // ---- output ----

    void sendAll(const uint8_t *p, std::size_t n)
    {
        while (n > 0) {
            // The pause falls between bytes, not before the first one: a reply of 100 bytes at 10
            // ms takes about 99 pauses, not 100.
            if (m_trickleBytesMs > 0 && !m_firstByte)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_trickleBytesMs));
            m_firstByte = false;
            const std::size_t chunk = m_trickleBytesMs > 0 ? 1 : n;
            const ssize_t sent = m_tls ? (m_tls->write(p, chunk) ? ssize_t(chunk) : -1)
                                       : ::send(m_fd, p, chunk, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                // Throwing rather than returning false lets a failed send deep inside the driver's
                // execute() unwind all the way to run().
                throw ClientGone{};
            }
            p += sent;
            n -= std::size_t(sent);
        }
    }

    // Sends what is buffered as one packet, with eom marking the last one of a message. An empty
    // buffer gives a packet of just the header, which is valid as a last packet.
    void flushPacket(bool eom)
    {
        // The header counts itself and is big-endian, unlike the integers in the tokens: 300
        // buffered bytes give 308, sent as 0x01 0x34.
        const std::size_t len = m_out.size() + 8;
        // The packet id is a uint8_t and simply wraps from 255 to 0.
        uint8_t h[8] = {m_packetType, uint8_t(eom ? kEom : 0), uint8_t(len >> 8), uint8_t(len & 0xFF),
                        uint8_t(m_spid >> 8), uint8_t(m_spid & 0xFF), uint8_t(m_packetId++), 0};
        // One send for header and payload keeps small replies in one segment.
        m_frame.resize(len);
        std::memcpy(m_frame.data(), h, 8);
        if (!m_out.empty())
            std::memcpy(m_frame.data() + 8, m_out.data(), m_out.size());
        sendAll(m_frame.data(), len);
        m_out.clear();
        // Tells attentionBetweenRows that part of a reply has gone out, which is when looking at
        // the socket is worthwhile.
        if (!eom)
            m_packetsSent = true;
    }

    // Called between rows, where the token stream can be cut cleanly.
    bool attentionBetweenRows()
    {
        // The socket is polled at most once for each time packets went out, so rows that merely
        // fill the buffer cost no system call.
        if (!m_packetsSent)
            return m_attention;
        m_packetsSent = false;
        return pollAttention(0);
    }

    void endMessage() { flushPacket(true); }

    // Appends to the packet buffer and sends it whenever it is full, so a token or value may span
    // packets. With 4096-byte packets 4088 bytes fit after the header. The buffer must never hold
    // more than cap, or room would wrap around.
    void put(const void *data, std::size_t n)
    {
        const auto *p = static_cast<const uint8_t *>(data);
        const std::size_t cap = m_packetSize - 8;
        while (n > 0) {
            const std::size_t room = cap - m_out.size();
            const std::size_t take = n < room ? n : room;
            m_out.insert(m_out.end(), p, p + take);
            p += take;
            n -= take;
            // A full buffer leaves at once as a packet that is not the last, even if nothing
            // follows; endMessage() then closes the message with an empty one.
            if (m_out.size() == cap)
                flushPacket(false);
        }
    }
    void put8(uint8_t v) { put(&v, 1); }
    void put16(uint16_t v)
    {
        // Integers in tokens go low byte first, whatever the byte order of the host.
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        put(b, 2);
    }
    void put32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        put(b, 4);
    }
    void put64(uint64_t v)
    {
        put32(uint32_t(v));
        put32(uint32_t(v >> 32));
    }
    // The UTF-16 units are copied as they lie in memory, which matches the little-endian wire
    // format on a little-endian host.
    void putUtf16(const QString &s) { put(s.utf16(), std::size_t(s.size()) * 2); }
    void putUtf16(const std::u16string &s) { put(s.data(), s.size() * 2); }
    void putBVarChar(const QString &s)
    {
        // The length byte counts UTF-16 units, not bytes, so 255 is the most it can express.
        const QString t = s.left(255);
        put8(uint8_t(t.size()));
        putUtf16(t);
    }
    void putUsVarChar(const QString &s)
    {
        const QString t = s.left(65535);
        put16(uint16_t(t.size()));
        putUtf16(t);
    }

    // ---- tokens ----

    bool wide() const { return m_tdsVersion >= kTds72; }

    // The row count means something to the client only when status has kDoneCount set. Its width
    // must follow wide(), or the client loses its place in the stream.
    void tokDone(uint16_t status, uint64_t rows)
    {
        put8(kTokDone);
        put16(status);
        put16(0xC1); // CurCmd of a SELECT; clients do not read it
        if (wide())
            put64(rows);
        else
            put32(uint32_t(rows));
    }

    void tokEnvChange(uint8_t type, const QString &newValue, const QString &oldValue)
    {
        put8(kTokEnvChange);
        // Counts the bytes after this field: type, then two strings, each with a length byte and
        // two bytes per character. "test" replacing "master" gives 1 + 1 + 8 + 1 + 12 = 23.
        put16(uint16_t(1 + 1 + 2 * newValue.size() + 1 + 2 * oldValue.size()));
        put8(type);
        putBVarChar(newValue);
        putBVarChar(oldValue);
    }

    void tokMessage(bool error, int number, int state, int cls, const QString &text, int line)
    {
        const QString msg = text.left(65535);
        // In the order written below: number, state, class, message length and text, server name
        // with its length byte, the empty procedure name, and the line number. A field added below
        // must be added here too.
        const std::size_t len = 4 + 1 + 1 + 2 + 2 * std::size_t(msg.size()) + 1
                                + 2 * std::size_t(kServerName.size()) + 1 + (wide() ? 4 : 2);
        put8(error ? kTokError : kTokInfo);
        put16(uint16_t(len));
        put32(uint32_t(number));
        put8(uint8_t(state));
        put8(uint8_t(cls));
        putUsVarChar(msg);
        putBVarChar(kServerName);
        putBVarChar(QString()); // procedure name
        if (wide())
            put32(uint32_t(line));
        else
            put16(uint16_t(line));
    }

    void tokLoginAck()
    {
        const QString prog = QStringLiteral("Microsoft SQL Server");
        put8(kTokLoginAck);
        put16(uint16_t(1 + 4 + 1 + 2 * prog.size() + 4));
        put8(1); // interface: SQL
        // The version goes high byte first, so it cannot be written with put32.
        const uint8_t v[4] = {uint8_t(m_tdsVersion >> 24), uint8_t(m_tdsVersion >> 16),
                              uint8_t(m_tdsVersion >> 8), uint8_t(m_tdsVersion)};
        put(v, 4);
        putBVarChar(prog);
        const uint8_t ver[4] = {16, 0, 0x03, 0xE8};
        put(ver, 4);
    }

    // ---- login ----

    void sendPreloginReply(uint8_t encryption)
    {
        // Five entries of 5 bytes and the 0xFF end mark fill 26 bytes, hence the first offset
        // 0x1A. Each entry holds an option, a big-endian offset and a length; adding or resizing
        // one shifts the offsets and the index used below.
        uint8_t reply[] = {
            0x00, 0x00, 0x1A, 0x00, 0x06, // VERSION
            0x01, 0x00, 0x20, 0x00, 0x01, // ENCRYPTION
            0x02, 0x00, 0x21, 0x00, 0x01, // INSTOPT
            0x03, 0x00, 0x22, 0x00, 0x00, // THREADID
            0x04, 0x00, 0x22, 0x00, 0x01, // MARS
            0xFF,
            0x10, 0x00, 0x03, 0xE8, 0x00, 0x00, // 16.0.1000.0
            0x02,                               // encryption: set below
            0x00,                               // instance ok
            0x00,                               // no MARS
        };
        // 32 is 0x20, the offset the ENCRYPTION entry above points to.
        reply[32] = encryption;
        put(reply, sizeof reply);
        endMessage();
    }

    // The client's ENCRYPTION option from its PRELOGIN (0x02, not
    // supported, when it sent none).
    static uint8_t clientEncryption(const std::vector<uint8_t> &p)
    {
        // Walks the 5-byte entries up to the 0xFF mark or the end of the payload. The offsets
        // count from the start of the payload, so the value is read straight from p.
        for (std::size_t at = 0; at + 5 <= p.size() && p[at] != 0xFF; at += 5) {
            const std::size_t offset = (std::size_t(p[at + 1]) << 8) | p[at + 2];
            const std::size_t length = (std::size_t(p[at + 3]) << 8) | p[at + 4];
            if (p[at] == 0x01 && length >= 1 && offset < p.size())
                return p[offset];
        }
        return kEncryptNotSupported;
    }

    // The TLS handshake inside PRELOGIN packets; then the session runs over TLS.
    bool startTls()
    {
        // Kept in a local until the handshake is complete: once m_tls is set, readExact and
        // sendAll go through the channel, while the handshake itself must travel in plain PRELOGIN
        // packets.
        std::unique_ptr<TlsChannel> tls;
        try {
            tls = std::make_unique<TlsChannel>(m_options.certificateFile, m_options.privateKeyFile);
            uint8_t type = 0, status = 0;
            std::vector<uint8_t> payload;
            m_packetType = kPrelogin;
            for (bool done = false; !done;) {
                if (!readMessage(type, status, payload) || type != kPrelogin)
                    return false;
                const std::vector<uint8_t> reply = tls->handshake(payload.data(), payload.size(), &done);
                // The last step may leave nothing to send, and then no empty packet goes out.
                if (!reply.empty()) {
                    put(reply.data(), reply.size());
                    endMessage();
                }
            }
        } catch (const std::runtime_error &) {
            return false;
        }
        m_packetType = kReply;
        // Reached only after the last handshake reply has left over the bare socket. From the next
        // line on the traffic of this session is encrypted.
        tls->attach(m_fd);
        m_tls = std::move(tls);
        m_server.noteEncryptedSession();
        return true;
    }

    static QString loginString(const std::vector<uint8_t> &p, std::size_t at, bool password = false)
    {
        // at names a pair of little-endian 16-bit values, the offset of the text and its length in
        // characters. A pair or text reaching past the payload gives an empty string instead of a
        // failed login.
        if (at + 4 > p.size())
            return {};
        const std::size_t off = p[at] | (std::size_t(p[at + 1]) << 8);
        const std::size_t cch = p[at + 2] | (std::size_t(p[at + 3]) << 8);
        if (off + 2 * cch > p.size())
            return {};
        std::u16string s(cch, u'\0');
        for (std::size_t i = 0; i < cch; ++i) {
            uint8_t lo = p[off + 2 * i], hi = p[off + 2 * i + 1];
            if (password) {
                // Each byte was nibble-swapped and XORed with 0xA5 by the client.
                auto clear = [](uint8_t b) {
                    // Undoes the XOR first, then swaps the nibbles back. The letter 'a' (0x61)
                    // arrives as 0xB3: 0xB3 ^ 0xA5 is 0x16, which swaps to 0x61.
                    const uint8_t x = b ^ 0xA5;
                    return uint8_t((x << 4) | (x >> 4));
                };
                lo = clear(lo);
                hi = clear(hi);
            }
            s[i] = char16_t(lo | (hi << 8));
        }
        return QString::fromStdU16String(s);
    }

    // Ends the login with the error tokens a client expects. A named database adds error 4060
    // ahead of the general 18456; a wrong login or password reports 18456 alone, without saying
    // which of them was wrong.
    void failLogin(const QString &user, std::optional<QString> missingDatabase)
    {
        if (missingDatabase)
            tokMessage(true, 4060, 1, 11,
                       QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                           .arg(*missingDatabase),
                       1);
        tokMessage(true, 18456, 1, 14, QStringLiteral("Login failed for user '%1'.").arg(user), 1);
        tokDone(kDoneError, 0);
        endMessage();
    }

    // Runs the login up to its reply: optional PRELOGIN, optional TLS, then LOGIN7. It returns
    // true only with an open driver and the packet size agreed, which serve() relies on.
    bool handshake()
    {
        uint8_t type = 0, status = 0;
        std::vector<uint8_t> payload;
        if (!readMessage(type, status, payload))
            return false;
        if (type == kPrelogin) {
            // Encryption whenever the server has a certificate and the client
            // does not refuse it (full encryption, never the login alone).
            const bool tls = !m_options.certificateFile.isEmpty() && clientEncryption(payload) != kEncryptNotSupported;
            // This reply still goes out unencrypted; the client reads from it whether a TLS
            // handshake comes next.
            sendPreloginReply(tls ? kEncryptOn : kEncryptNotSupported);
            if (tls && !startTls())
                return false;
            if (!readMessage(type, status, payload))
                return false;
        }
        // The fixed part read below ends well within 86 bytes, so le32 and the offset pairs stay
        // inside the payload.
        if (type != kLogin7 || payload.size() < 86)
            return false; // older login forms are not served

        auto le32 = [&payload](std::size_t at) {
            return uint32_t(payload[at]) | (uint32_t(payload[at + 1]) << 8)
                   | (uint32_t(payload[at + 2]) << 16) | (uint32_t(payload[at + 3]) << 24);
        };
        const uint32_t requested = le32(4);
        if (requested < 0x71000000)
            return false;
        // The session uses the lower of the version asked for and kTds74. This also settles what
        // wide() returns for the rest of the connection.
        m_tdsVersion = requested > kTds74 ? kTds74 : requested;
        const uint32_t packetSize = le32(8);

        const QString user = loginString(payload, 40);
        const QString password = loginString(payload, 44, true);
        QString database = loginString(payload, 68);

        // The login name is compared without regard to case, the password exactly.
        if (m_options.refuseLogins || user.compare(m_options.login, Qt::CaseInsensitive) != 0
            || password != m_options.password) {
            failLogin(user, std::nullopt);
            return false;
        }
        if (database.isEmpty())
            database = m_options.defaultDatabase;

        try {
            // A failure of the factory or of open() is reported as a database that cannot be
            // opened. The driver is dropped first, so run() has nothing to close.
            m_driver = m_factory();
            data::ConnectParams params;
            params.dataSource = m_options.dataDir;
            params.database = database;
            params.login = user;
            m_driver->open(params);
        } catch (const std::exception &) {
            m_driver.reset();
            failLogin(user, database);
            return false;
        }
        // The driver's own name for the database wins over the client's spelling, and later
        // comparisons in noteDatabaseChange start from it.
        m_database = m_driver->currentDatabase();
        if (m_database.isEmpty())
            m_database = database;

        tokEnvChange(1, m_database, QStringLiteral("master"));
        tokMessage(false, 5701, 2, 0,
                   QStringLiteral("Changed database context to '%1'.").arg(m_database), 1);
        // Written by hand because the new value is raw bytes, not text: type, length 5, five
        // collation bytes and an empty old value make the 8 bytes announced.
        put8(kTokEnvChange);
        put16(8);
        put8(7);
        put8(5);
        put(kCollation, 5);
        put8(0);
        tokEnvChange(2, QStringLiteral("us_english"), QString());
        tokMessage(false, 5703, 1, 0, QStringLiteral("Changed language setting to us_english."), 1);
        tokLoginAck();
        // A size outside 512 to 32767 falls back to 4096, and the client is told the size really
        // used.
        const uint32_t size = packetSize >= 512 && packetSize <= 32767 ? packetSize : 4096;
        tokEnvChange(4, QString::number(size), QString::number(size));
        tokDone(0, 0);
        // The reply has been collecting in the buffer, so the slow sending set here applies when
        // endMessage() flushes it, and is switched off again right after.
        m_trickleBytesMs = m_options.trickleLoginMs;
        m_firstByte = true;
        endMessage();
        m_trickleBytesMs = 0;
        // Changed only after the login reply has gone out: that reply still uses the old size, and
        // put() needs an empty buffer when the capacity may shrink.
        m_packetSize = size;
        return true;
    }

    // ---- requests ----

    void serve()
    {
        uint8_t type = 0, status = 0;
        std::vector<uint8_t> payload;
        while (readMessage(type, status, payload)) {
            if (type == kAttention) {
                // Asks the server directly, because m_options dates from the start of the last
                // batch and may be out of date between requests.
                if (m_server.options().ignoreAttention)
                    continue;
                // Late attention: the reply went out already; acknowledge it all the same.
                ++m_attentionsAcknowledged; // counted before the client can see the answer
                tokDone(kDoneAttn, 0);
                endMessage();
                continue;
            }
            // The client withdrew this request while sending it. It is not run, but a plain DONE
            // is still owed as the answer.
            if (status & kIgnore) {
                tokDone(0, 0);
                endMessage();
                continue;
            }
            if (type == kSqlBatch) {
                // Newer clients put a header block before the text, whose first 4 bytes give its
                // total length, themselves included. A length of 22 means the SQL starts at byte
                // 22; one beyond the payload is cut back and leaves empty text.
                std::size_t skip = 0;
                if (wide() && payload.size() >= 4)
                    skip = payload[0] | (std::size_t(payload[1]) << 8) | (std::size_t(payload[2]) << 16)
                           | (std::size_t(payload[3]) << 24);
                if (skip > payload.size())
                    skip = payload.size();
                // An odd byte at the end is left out by the division.
                const std::size_t units = (payload.size() - skip) / 2;
                std::u16string text(units, u'\0');
                std::memcpy(text.data(), payload.data() + skip, units * 2);
                runBatch(QString::fromStdU16String(text));
                continue;
            }
            // Remote procedure calls, bulk loads and transaction manager
            // requests are refused; the session goes on.
            tokMessage(true, 50000, 1, 16,
                       type == kRpc ? QStringLiteral("Remote procedure calls are not supported by this server.")
                                    : QStringLiteral("Requests of type %1 are not supported by this server.").arg(type),
                       1);
            tokDone(kDoneError, 0);
            endMessage();
        }
    }

    void runBatch(const QString &sql);
    [[noreturn]] void flood(BatchSink &sink); // rows until an attention or the client leaves
    [[noreturn]] void endlessValue();         // one value's chunks until an attention or the client leaves

    // Sends the DONE held back from the previous statement, if there is one. It is held because
    // the kDoneMore bit has to say whether anything follows, which only the next callback or the
    // end of the batch can tell.
    void flushPendingDone(bool more)
    {
        if (!m_pendingDone)
            return;
        tokDone(uint16_t(m_pendingDone->first | (more ? kDoneMore : 0)), m_pendingDone->second);
        m_pendingDone.reset();
    }

    // Tells the client when a statement has switched databases. Callers send the pending DONE
    // first, so these tokens fall between two results and not inside one.
    void noteDatabaseChange()
    {
        const QString now = m_driver->currentDatabase();
        if (now.isEmpty() || now == m_database)
            return;
        tokEnvChange(1, now, m_database);
        tokMessage(false, 5701, 1, 0, QStringLiteral("Changed database context to '%1'.").arg(now), 1);
        m_database = now;
    }

    int m_fd;
    TdsServer &m_server;
    ServerOptions m_options; // as they were when the current request began
    const DriverFactory &m_factory;
    uint16_t m_spid;
    std::atomic<int> &m_attentionsAcknowledged;
    uint32_t m_tdsVersion = kTds74;
    std::size_t m_packetSize = 4096;
    uint8_t m_packetId = 1;
    uint8_t m_packetType = kReply; // of the packets sent
    std::unique_ptr<TlsChannel> m_tls;
    std::vector<uint8_t> m_out;
    std::vector<uint8_t> m_frame;
    std::unique_ptr<data::Driver> m_driver;
    QString m_database;

    int m_trickleBytesMs = 0; // while > 0, replies go out one byte at a time
    bool m_firstByte = true;
    bool m_packetsSent = false;
    // Set by pollAttention and cleared as a batch begins; once set, the batch stops sending rows
    // and runBatch closes the reply.
    bool m_attention = false;
    // Set when the dropAfterRows option has shut the socket down, so that runBatch sends nothing
    // more and ends the session.
    bool m_dropped = false;
    // Rows written over the whole batch, across its results, for dropAfterRows; BatchSink counts
    // the rows of a single result separately.
    qint64 m_batchRows = 0;
    // Status bits and row count of the last finished statement, not yet sent.
    std::optional<std::pair<uint16_t, uint64_t>> m_pendingDone;
};

// Writes each statement's result as tokens while the driver reads it.
// Columns get their wire type from the first rows, which are held back for
// that (never the whole result): numeric ones BIGINT when every value is
// whole, DECIMAL(38, s) when every value has the same scale s, else FLOAT;
// text NVARCHAR(4000), or
// NVARCHAR(MAX) when a longer value is among them.
class BatchSink : public data::ResultSink {
public:
    explicit BatchSink(Session &s) : m_s(s) {}

    void beginResult(const std::vector<data::ColumnInfo> &columns) override
    {
        // The order matters: the DONE of the previous statement closes its result, then a database
        // change may be announced, and only then can new metadata follow.
        m_s.flushPendingDone(true);
        m_s.noteDatabaseChange();
        m_columns.clear();
        m_kinds.clear();
        m_rows = 0;
        m_metadataSent = false;
        m_held.clear();
        for (const data::ColumnInfo &c : columns) {
            OutColumn out;
            // At most 128 characters, so the name's length fits the single byte it gets in the
            // metadata.
            out.name = c.name.left(128).toStdU16String();
            m_columns.push_back(out);
            m_kinds.push_back(c.kind);
        }
    }

    void addRow(const data::CellView *cells, int count) override
    {
        if (m_metadataSent) {
            writeRow(cells, count);
            return;
        }
        // Held rows outlive this call, so the cells are copied; nullopt keeps NULL apart from an
        // empty string. Once the metadata is out, rows go straight through without a copy.
        std::vector<std::optional<std::string>> row;
        row.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            row.push_back(cells[i].isNull ? std::nullopt : std::optional<std::string>(std::string(cells[i].text())));
        m_held.push_back(std::move(row));
        if (m_held.size() >= std::size_t(kLookaheadRows))
            releaseHeld();
    }

    void endResult() override
    {
        // Covers results shorter than the lookahead, empty ones included, which still owe the
        // client their metadata.
        if (!m_metadataSent)
            releaseHeld();
        m_s.m_pendingDone = std::pair<uint16_t, uint64_t>(kDoneCount, m_rows);
    }

    void rowsAffected(qint64 count) override
    {
        m_s.flushPendingDone(true);
        m_s.noteDatabaseChange();
        // A negative count means there is no number to report, so DONE goes without kDoneCount;
        // zero is reported as a real count.
        m_s.m_pendingDone = count >= 0 ? std::pair<uint16_t, uint64_t>(kDoneCount, uint64_t(count))
                                       : std::pair<uint16_t, uint64_t>(0, 0);
    }

    // A failure in the middle of a result still sends what was promised.
    void flushOpenResult()
    {
        if (!m_columns.empty() && !m_metadataSent)
            releaseHeld();
    }

private:
    void releaseHeld()
    {
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            if (m_kinds[c] != data::FieldKind::Numeric) {
                // Older clients do not get NVARCHAR(MAX), so a value that is too long for them
                // fails in writeRow.
                const bool longer = m_s.wide() && std::any_of(m_held.begin(), m_held.end(), [this, c](const auto &row) {
                    // Not UTF-8 fails when the row is written, after the metadata.
                    return c < row.size() && row[c] && utf16(c, *row[c], false).size() > std::size_t(kMaxNVarChar);
                });
                m_columns[c].wire = longer ? Wire::NVarCharMax : Wire::NVarChar;
                continue;
            }
            // These start out true and NULLs are skipped, so a numeric column without any value,
            // or without rows, ends up as BIGINT.
            bool allInt = true, allPlain = true, allNumbers = true;
            int scale = -1;
            bool sameScale = true;
            for (const auto &row : m_held) {
                if (c >= row.size() || !row[c])
                    continue;
                const std::optional<Number> n = parseNumber(*row[c]);
                if (!n) {
                    allPlain = allInt = false;
                    // Not a plain number, but perhaps one with an exponent such as 1.5e10, which
                    // still allows FLOAT. Without that the column falls back to text.
                    allNumbers = allNumbers && parseFloat(*row[c]).has_value();
                    continue;
                }
                allInt = allInt && fitsInt64(*n);
                if (scale >= 0 && n->scale != scale)
                    sameScale = false;
                // Each value is compared with the one before it, which is enough to know that all
                // scales agree. 1.50 and 2.25 give DECIMAL(38, 2); 1 and 2.5 have scales 0 and 1
                // and lead to FLOAT.
                scale = n->scale;
            }
            if (allInt)
                m_columns[c].wire = Wire::BigInt;
            else if (allPlain && sameScale) {
                m_columns[c].wire = Wire::Decimal;
                m_columns[c].scale = scale;
            } else {
                m_columns[c].wire = allNumbers ? Wire::Float : Wire::NVarChar;
            }
        }
        // The types are fixed from here on. A later row that does not suit its column makes
        // writeRow throw, since the metadata cannot be taken back.
        sendMetadata();
        std::vector<data::CellView> cells;
        for (const auto &row : m_held) {
            cells.assign(row.size(), data::CellView{});
            // The views point into the strings in m_held, which therefore must stay untouched
            // until the rows are written.
            for (std::size_t i = 0; i < row.size(); ++i)
                if (row[i])
                    cells[i] = data::CellView{row[i]->data(), row[i]->size(), false};
            writeRow(cells.data(), int(cells.size()));
        }
        m_held.clear();
    }

    void sendMetadata()
    {
        // Set before anything is written, so that a failure from here on cannot make
        // flushOpenResult send the metadata a second time.
        m_metadataSent = true;
        m_s.put8(kTokColMetadata);
        m_s.put16(uint16_t(m_columns.size()));
        for (const OutColumn &c : m_columns) {
            if (m_s.wide())
                m_s.put32(0);
            else
                m_s.put16(0);
            m_s.put16(0x0001); // nullable
            switch (c.wire) {
            case Wire::NVarChar:
            case Wire::NVarCharMax:
                m_s.put8(0xE7);
                // The size is in bytes, so 4000 characters are declared as 8000; 0xFFFF marks
                // NVARCHAR(MAX), whose values writeRow must send in chunks.
                m_s.put16(c.wire == Wire::NVarChar ? uint16_t(2 * kMaxNVarChar) : uint16_t(0xFFFF));
                m_s.put(kCollation, 5);
                break;
            case Wire::BigInt:
                m_s.put8(0x26);
                m_s.put8(8);
                break;
            case Wire::Float:
                m_s.put8(0x6D);
                m_s.put8(8);
                break;
            case Wire::Decimal:
                m_s.put8(0x6A);
                // One sign byte and 16 bytes of magnitude, the same 17 that writeRow puts before
                // each value.
                m_s.put8(17);
                m_s.put8(38);
                m_s.put8(uint8_t(c.scale));
                break;
            }
            m_s.put8(uint8_t(c.name.size()));
            m_s.putUtf16(c.name);
        }
    }

    [[noreturn]] static void conversionError(const char *to)
    {
        throw data::DataError(QStringLiteral("Error converting data type nvarchar to %1.").arg(QLatin1String(to)),
                              8114, 16, 5, 1);
    }

    void writeRow(const data::CellView *cells, int count)
    {
        // A negative option turns this off, and 0 drops the connection before the first row. Rows
        // already buffered are flushed first, so the client sees part of the result.
        if (m_s.m_options.dropAfterRows >= 0 && m_s.m_batchRows >= m_s.m_options.dropAfterRows) {
            // Lose the connection in the middle of the result, as a crashed server would.
            m_s.flushPacket(false);
            ::shutdown(m_s.m_fd, SHUT_RDWR);
            m_s.m_dropped = true;
            throw Interrupted{};
        }
        // The last row is complete here, so the reply can be ended without leaving half a token
        // behind.
        if (m_s.attentionBetweenRows())
            throw Interrupted{};
        // The row is encoded whole first, so a value that cannot be sent
        // leaves the token stream at a row boundary.
        m_row.clear();
        auto put8 = [this](uint8_t b) { m_row.push_back(b); };
        auto put16 = [this](uint16_t v) {
            m_row.push_back(uint8_t(v));
            m_row.push_back(uint8_t(v >> 8));
        };
        auto put64 = [this](uint64_t v) {
            for (int i = 0; i < 8; ++i)
                m_row.push_back(uint8_t(v >> (8 * i)));
        };
        put8(kTokRow);
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            // A row with fewer cells than columns is filled up with NULLs, since the client
            // expects a value for each column announced.
            const bool present = int(c) < count && !cells[c].isNull;
            const std::string_view v = present ? cells[c].text() : std::string_view();
            switch (m_columns[c].wire) {
            case Wire::NVarChar: {
                if (!present) {
                    // 0xFFFF stands for NULL; an empty string is sent as length 0.
                    put16(0xFFFF);
                    break;
                }
                const std::u16string_view units = utf16(c, v);
                // Possible when the long value comes after the lookahead rows that settled the
                // type, or when the client is too old for NVARCHAR(MAX).
                if (units.size() > std::size_t(kMaxNVarChar))
                    throw data::DataError(QStringLiteral("String or binary data would be truncated."), 8152, 16,
                                          14, 1);
                put16(uint16_t(units.size() * 2));
                putUtf16(units);
                break;
            }
            case Wire::NVarCharMax: {
                // Partially length-prefixed: total length, one chunk, terminator.
                if (!present) {
                    // All bits set stand for NULL. An empty string has total length 0 and goes
                    // straight to the terminator, because a chunk of length 0 is itself the
                    // terminator.
                    put64(~uint64_t(0));
                    break;
                }
                const std::u16string_view units = utf16(c, v);
                const std::size_t bytes = units.size() * 2;
                put64(bytes);
                if (bytes > 0) {
                    for (int i = 0; i < 4; ++i)
                        m_row.push_back(uint8_t(bytes >> (8 * i)));
                    putUtf16(units);
                }
                for (int i = 0; i < 4; ++i)
                    m_row.push_back(0);
                break;
            }
            case Wire::BigInt: {
                if (!present) {
                    put8(0);
                    break;
                }
                const std::optional<Number> n = parseNumber(v);
                if (!n || !fitsInt64(*n))
                    conversionError("bigint");
                // Two's complement by unsigned subtraction: -5 becomes 0xFFFFFFFFFFFFFFFB. The
                // smallest 64-bit value works as well, where negating a signed number would
                // overflow.
                const uint64_t bits = n->negative ? uint64_t(0) - n->magnitude.low : n->magnitude.low;
                put8(8);
                put64(bits);
                break;
            }
            case Wire::Float: {
                if (!present) {
                    put8(0);
                    break;
                }
                const std::optional<double> d = parseFloat(v);
                if (!d)
                    conversionError("float");
                uint64_t bits;
                std::memcpy(&bits, &*d, 8);
                put8(8);
                put64(bits);
                break;
            }
            case Wire::Decimal: {
                if (!present) {
                    put8(0);
                    break;
                }
                const std::optional<Number> n = parseNumber(v);
                // The client places the decimal point by the scale in the metadata. A value 1.5 in
                // a column of scale 2 would arrive as 0.15, so it is refused rather than sent.
                if (!n || n->scale != m_columns[c].scale)
                    conversionError("numeric");
                const Magnitude &mag = n->magnitude;
                put8(17);
                // The sign byte is 1 for zero and above, 0 for negative; "-0.00" goes out as a
                // plain zero.
                put8(n->negative && (mag.low != 0 || mag.high != 0) ? 0 : 1);
                put64(mag.low);
                put64(mag.high);
                break;
            }
            }
        }
        m_s.put(m_row.data(), m_row.size());
        ++m_rows;
        ++m_s.m_batchRows;
        // The row leaves in a packet of its own before the pause, so the client can see it and
        // send an attention while waiting.
        if (m_s.m_options.trickleRowsMs > 0) {
            m_s.flushPacket(false);
            if (m_s.waitWatchingAttention(m_s.m_options.trickleRowsMs))
                throw Interrupted{};
        }
    }

    // A value as UTF-16, in a buffer reused for every value. Bytes that are
    // not UTF-8 (another program may have stored them) fail the statement
    // rather than travel as U+FFFD, which no search could find again.
    std::u16string_view utf16(std::size_t column, std::string_view utf8, bool strict = true)
    {
        // This one configured value is sent with an unpaired surrogate in front, giving the client
        // UTF-16 that is not well formed.
        if (!m_s.m_options.loneSurrogateValue.isEmpty() && utf8 == m_s.m_options.loneSurrogateValue.toStdString()) {
            m_utf16 = u'\xD800' + m_s.m_options.loneSurrogateValue.toStdU16String();
            return m_utf16;
        }
        // requiredSpace is an upper limit, so the view returned ends where the decoder stopped,
        // not at the end of the buffer. The next call overwrites it, so each value must be used
        // before another is converted.
        m_utf16.resize(std::size_t(m_decoder.requiredSpace(qsizetype(utf8.size()))));
        m_decoder.resetState();
        QChar *begin = reinterpret_cast<QChar *>(m_utf16.data());
        const QChar *end = m_decoder.appendToBuffer(begin, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
        // The lookahead passes strict = false, as it only needs a length. Throwing there would
        // come before the metadata and leave the result without it.
        if (strict && m_decoder.hasError())
            throw data::DataError(QStringLiteral("Column '%1' holds bytes that are not UTF-8 text; the row cannot be sent.")
                                      .arg(QString::fromStdU16String(m_columns[column].name)),
                                  50000, 16, 1, 1);
        return {m_utf16.data(), std::size_t(end - begin)};
    }

    void putUtf16(std::u16string_view units)
    {
        for (char16_t u : units) {
            m_row.push_back(uint8_t(u));
            m_row.push_back(uint8_t(u >> 8));
        }
    }

    Session &m_s;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::u16string m_utf16;
    std::vector<OutColumn> m_columns;
    std::vector<data::FieldKind> m_kinds;
    std::vector<std::vector<std::optional<std::string>>> m_held;
    // Scratch space for the row being encoded; clear() keeps its capacity from row to row.
    std::vector<uint8_t> m_row;
    bool m_metadataSent = false;
    uint64_t m_rows = 0;
};

void Session::flood(BatchSink &sink)
{
    const std::string label = "flooding row 品號 " + std::string(64, 'x');
    sink.beginResult({data::ColumnInfo{QStringLiteral("n"), data::FieldKind::Numeric, {}, {}},
                      data::ColumnInfo{QStringLiteral("label"), data::FieldKind::Text, {}, {}}});
    // Has no end of its own: writeRow throws Interrupted on an attention, and a failed send or
    // read throws ClientGone. The first 256 rows are held like those of any other result.
    for (qint64 n = 1;; ++n) {
        const std::string number = std::to_string(n);
        const data::CellView cells[2] = {{number.data(), number.size(), false}, {label.data(), label.size(), false}};
        sink.addRow(cells, 2);
    }
}

void Session::endlessValue()
{
    put8(kTokColMetadata);
    put16(1);
    // The user type is written in its 4-byte form, so this may run only when wide() holds, which
    // runBatch checks.
    put32(0);
    put16(0x0001); // nullable
    put8(0xE7);
    put16(0xFFFF); // NVARCHAR(MAX)
    put(kCollation, 5);
    putBVarChar(QStringLiteral("v"));
    put8(kTokRow);
    put64(0xFFFFFFFFFFFFFFFEull); // total length unknown
    // 4000 characters make chunks of 8000 bytes, each preceded by its length. Being made of whole
    // chunks, the value can be stopped between two of them.
    const std::u16string chunk(4000, u'長');
    for (;;) {
        put32(uint32_t(chunk.size() * 2));
        putUtf16(chunk);
        if (attentionBetweenRows()) {
            put32(0); // the value ends where it was cut, so the reply can end
            throw Interrupted{};
        }
    }
}

void Session::runBatch(const QString &sql)
{
    // Copied once for the batch, so options set while it runs take effect only with the next one.
    m_options = m_server.options();
    m_attention = false;
    m_batchRows = 0;
    m_pendingDone.reset();

    // An attention arriving during the delay skips the statement altogether, and the block below
    // still answers it.
    if (m_options.delayMs > 0)
        waitWatchingAttention(m_options.delayMs);

    if (!m_attention) {
        BatchSink sink(*this);
        try {
            if (m_options.flood)
                flood(sink);
            else if (m_options.endlessValue && wide())
                endlessValue();
            else
                m_driver->execute(sql, 0, sink);
            // A batch for which the driver reported nothing still needs one DONE to close its
            // reply.
            if (!m_pendingDone)
                m_pendingDone = std::pair<uint16_t, uint64_t>(0, 0);
        } catch (const data::DataError &e) {
            // After an attention the error is dropped, because the client has given up on the
            // batch, and after a drop there is no connection to report it on.
            if (!m_attention && !m_dropped) {
                sink.flushOpenResult();
                flushPendingDone(true);
                noteDatabaseChange();
                // Severities below 11 count as information rather than errors to clients, so they
                // are raised to 11.
                tokMessage(true, e.number(), e.state(), std::max(11, e.severity()), e.message(),
                           e.line() > 0 ? e.line() : 1);
                m_pendingDone = std::pair<uint16_t, uint64_t>(kDoneError, 0);
            }
        } catch (const Interrupted &) {
        } catch (const std::exception &e) {
            if (!m_attention && !m_dropped) {
                flushPendingDone(true);
                tokMessage(true, 50000, 1, 16, QString::fromUtf8(e.what()), 1);
                m_pendingDone = std::pair<uint16_t, uint64_t>(kDoneError, 0);
            }
        }
    }
    // The handler above swallowed the first Interrupted, so it is thrown again here to leave
    // serve() and end the session.
    if (m_dropped)
        throw Interrupted{};
    // Sends what has been written so far but never the closing DONE or the last packet. The client
    // is left waiting until it disconnects, and an attention sent meanwhile is read and dropped.
    if (m_options.neverEnd && !m_attention) {
        if (!m_out.empty())
            flushPacket(false);
        holdUntilClientLeaves();
    }

    if (m_attention) {
        // Close the cut-short reply, then acknowledge the attention in a message of its own.
        m_pendingDone.reset();
        tokDone(0, 0);
        endMessage();
        ++m_attentionsAcknowledged; // counted before the client can see the answer
        tokDone(kDoneAttn, 0);
        endMessage();
        return;
    }
    // Nothing more follows, so this DONE goes out without kDoneMore, in the last packet of the
    // reply.
    flushPendingDone(false);
    endMessage();
}

} // namespace

TdsServer::TdsServer(ServerOptions options, DriverFactory factory)
    : m_options(std::move(options)), m_factory(std::move(factory))
{
}

TdsServer::~TdsServer()
{
    stop();
}

// Reaches sessions already open as well, since each of them fetches the options when its next
// batch begins.
void TdsServer::setOptions(const ServerOptions &options)
{
    std::lock_guard<std::mutex> lock(m_optionsMutex);
    m_options = options;
}

ServerOptions TdsServer::options() const
{
    // Returns a copy made under the lock, so callers never read options that are being replaced.
    std::lock_guard<std::mutex> lock(m_optionsMutex);
    return m_options;
}

// Must succeed before run() or start(), which use the socket and the pipe made here. The return
// value is the port really bound.
int TdsServer::listen(int port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        throw std::runtime_error("cannot create a socket");
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listenFd, 64) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        throw std::runtime_error("cannot listen on port " + std::to_string(port) + ": " + std::strerror(errno));
    }
    // Asks which port was bound: with port 0 the system picks a free one, and the caller learns it
    // only from here.
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // stop() writes into this pipe to wake the accept loop from poll().
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe");
    return m_port;
}

// The session thread sets done while holding m_mutex and needs the lock no more afterwards, so
// joining it under the same lock cannot deadlock. The slot is erased only after the join, as the
// thread writes to it.
void TdsServer::reapFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if ((*it)->done) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

void TdsServer::run()
{
    while (!m_stopping) {
        pollfd pfds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // The timeout lets finished sessions be collected about once a second even when nobody
        // connects.
        const int r = ::poll(pfds, 2, 1000);
        reapFinished();
        if (r < 0 && errno != EINTR)
            break;
        // The byte in the pipe is left unread; stop() sets m_stopping before writing it, so the
        // loop condition ends the loop.
        if (r <= 0 || m_stopping || (pfds[1].revents & POLLIN))
            continue;
        if (!(pfds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        // Held until the slot is in m_sessions. A session that ends at once waits for the lock
        // before it closes its socket and marks itself done.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto slot = std::make_unique<SessionSlot>();
        // The slot lives on the heap, so this pointer stays valid when the vector grows and moves
        // its unique_ptrs.
        SessionSlot *raw = slot.get();
        raw->fd = fd;
        const uint16_t spid = uint16_t(m_nextSpid++);
        // The ids run up to 30000 and then start over at 51.
        if (m_nextSpid > 30000)
            m_nextSpid = 51;
        raw->thread = std::thread([this, raw, fd, spid] {
            Session session(fd, *this, m_factory, spid, m_attentionsAcknowledged);
            session.run();
            // Closing the descriptor and setting fd to -1 happen in one step under the lock.
            // Otherwise stop() could shut down a number the system had already given to another
            // connection.
            std::lock_guard<std::mutex> guard(m_mutex);
            ::close(fd);
            raw->fd = -1;
            raw->done = true;
        });
        m_sessions.push_back(std::move(slot));
    }
}

void TdsServer::start()
{
    m_acceptThread = std::thread([this] { run(); });
}

// Ends the accept loop, then the sessions, in that order: once the accept thread is joined, it can
// add no further session.
void TdsServer::stop()
{
    // The descriptor doubles as the mark for a running server, so a second call, such as the one
    // from the destructor, does nothing.
    if (m_listenFd < 0)
        return;
    m_stopping = true;
    if (m_wakePipe[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &c, 1);
    }
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Shutting a socket down wakes a session blocked in recv or send, which then finishes by
        // itself. Its own thread still does the closing.
        for (auto &s : m_sessions)
            if (s->fd >= 0)
                ::shutdown(s->fd, SHUT_RDWR);
    }
    // Joined without the lock, because each session thread needs m_mutex for its last steps and
    // would otherwise never finish.
    for (auto &s : m_sessions)
        if (s->thread.joinable())
            s->thread.join();
    m_sessions.clear();
    for (int &fd : m_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace tdsserver
