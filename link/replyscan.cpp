// SPDX-License-Identifier: MIT
#include "replyscan.h"

#include <algorithm>

namespace pelx {

namespace {

std::span<const std::uint8_t> span(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

bool headerAt(const QByteArray &bytes, qsizetype i)
{
    return static_cast<std::uint8_t>(bytes[i]) == code::kHeader0 &&
           static_cast<std::uint8_t>(bytes[i + 1]) == code::kReplyHeader1;
}

} // namespace

void ReplyScan::judge(Reply &reply) const
{
    reply.verdict = JudgeReply(reply.decoded, m_request);
    reply.verdict.skipped = reply.at;
}

void ReplyScan::add(const QByteArray &chunk, const DecodedReply &decoded)
{
    const qsizetype start = m_bytes.size();
    m_bytes += chunk;
    // A reply cut short may be whole now; one judged otherwise stays as it was judged.
    for (Reply &r : m_replies) {
        if (r.verdict.kind == ReplyVerdict::Kind::Incomplete) {
            r.decoded = DecodeReply(span(m_bytes.sliced(r.at)));
            judge(r);
        }
    }
    // The replies whose header the new bytes hold, one split over two chunks (FF | EF) too. A
    // reply that begins the chunk is the connection's value of it.
    for (qsizetype i = std::max<qsizetype>(start - 1, 0); i + 1 < m_bytes.size(); ++i) {
        if (!headerAt(m_bytes, i))
            continue;
        Reply r{i, i == start ? decoded : DecodeReply(span(m_bytes.sliced(i))), {}};
        judge(r);
        m_replies.push_back(std::move(r));
    }
}

ReplyVerdict ReplyScan::verdict() const
{
    const auto told = [this](const Reply &r) {
        ReplyVerdict v = r.verdict;
        v.length = m_bytes.size() - r.at; // the reply runs to the end of what came
        return v;
    };
    if (const DecodedReply *a = accepted())
        return told(*std::find_if(m_replies.begin(), m_replies.end(),
                                  [a](const Reply &r) { return &r.decoded == a; }));
    if (m_replies.empty()) {
        ReplyVerdict none;
        if (m_bytes.isEmpty())
            return none;
        none.kind = ReplyVerdict::Kind::Wrong;
        none.problem = ReplyVerdict::Problem::NoHeader;
        none.skipped = m_bytes.size();
        return none;
    }
    // A reply cut short can only be the last one; it says more than an earlier wrong one.
    if (m_replies.back().verdict.kind == ReplyVerdict::Kind::Incomplete)
        return told(m_replies.back());
    return told(m_replies.front());
}

const DecodedReply *ReplyScan::accepted() const
{
    for (const Reply &r : m_replies)
        if (r.verdict.good())
            return &r.decoded;
    return nullptr;
}

} // namespace pelx
