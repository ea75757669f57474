#include "controls/tavra/layout/Replicator.h"

#include <string_view>

CReplicator::CReplicator(int kind, double height, int cellsPerRow)
    : kind_(int8_t(kind)), height_(height), cellsPerRow_(cellsPerRow), rows_(CAxisList::kRow, cellsPerRow) {}

bool CReplicator::AddTemplateRow(const CAxisList& source, int firstCell) {
    CAxisList* row = rows_.AppendRow(nullptr, source.size);
    if (!row) return false;
    row->CopyFrom(source, false, true, 0, firstCell, cellsPerRow_);
    for (CCell* c = row->firstCell; c; c = c->next)
        if (!c->identifier.empty()) identified_.push_back(c);
    return true;
}

CCell* CReplicator::FindCell(const std::string& identifier) const {
    for (CCell* c : identified_)
        if (ReplicatedIdMatches(identifier, c->identifier)) return c;
    return nullptr;
}

bool CReplicator::SetCount(int count) {
    if (kind_ != kRepeated || count < 1 || count > kMaxCount) return false;
    count_ = count;
    countSet_ = true;
    return true;
}

namespace {
// Splits an identifier around its row-number field: the part up to and
// including the third '#' and the part from the fourth '#' on (empty when
// there is none). False when there are fewer than three '#'.
bool SplitRowField(std::string_view id, std::string_view& head, std::string_view& tail) {
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        pos = id.find('#', pos);
        if (pos == std::string_view::npos) return false;
        ++pos;
    }
    head = id.substr(0, pos);
    size_t end = id.find('#', pos);
    tail = end == std::string_view::npos ? std::string_view() : id.substr(end);
    return true;
}
}  // namespace

bool ReplicatedIdMatches(const std::string& host, const std::string& templ) {
    std::string_view hh, ht, th, tt;
    bool hostField = SplitRowField(host, hh, ht);
    bool templField = SplitRowField(templ, th, tt);
    if (!hostField || !templField) return host == templ;
    return hh == th && ht == tt;
}
