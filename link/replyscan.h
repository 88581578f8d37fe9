// SPDX-License-Identifier: MIT
#pragma once

// The replies in the bytes that came back after one command frame, each judged as the answer
// to it (JudgeReply). Every reply starts with the reply header FF EF; bytes in front of it (a
// late tail of an earlier answer, line noise) are skipped and counted. Fed one chunk at a time
// with the connection's DecodeReply value of it, the scan decodes only what that value cannot
// say: a reply that starts inside a chunk, and one cut short that a later chunk completes.

#include "decodereply.h"
#include "module1.h"
#include "replyverdict.h"

#include <QByteArray>

#include <vector>

namespace pelx {

class ReplyScan
{
public:
    // Judges the answers to `request`.
    explicit ReplyScan(const Frame &request = {}) : m_request(request) {}

    // Adds the next chunk, and `decoded`, DecodeReply's value of it (empty for a one-byte
    // chunk).
    void add(const QByteArray &chunk, const DecodedReply &decoded);

    // The verdict on every byte so far: the first reply the rule accepts, with the bytes before
    // it skipped; when none is accepted, the first reply (Wrong), or the last one when it is a
    // right start that is only cut short (Incomplete); NoHeader with every byte skipped when
    // no reply header came, Nothing when no byte came.
    ReplyVerdict verdict() const;
    // DecodeReply's value of the reply the verdict accepts; null when it accepts none.
    const DecodedReply *accepted() const;

private:
    struct Reply
    {
        qsizetype at; // where its header is, in all the bytes
        DecodedReply decoded;
        ReplyVerdict verdict;
    };
    void judge(Reply &reply) const;

    Frame m_request;
    QByteArray m_bytes;
    std::vector<Reply> m_replies; // in the order of their headers
};

} // namespace pelx
