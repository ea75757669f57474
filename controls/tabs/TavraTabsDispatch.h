// The tab strip's dispatch interface _DTavraTabs and its event interface
// _DTavraTabsEvents: the member tables a host calls by name or number.
#pragma once

#include <cstdint>

#include "platform/com/Dispatch.h"

namespace tavra_tabs {

enum Member : int32_t {
    kTabsCount = 1, kSiKey = 2, kSiCaption = 3, kSiTag = 4, kSiTip = 5, kSiHlight = 6, kSiIndex = 7,
    kVersion = 8, kScroll = 9, kTabsAdd = 10, kTabsRemove = 11, kRemoveAll = 12,
    kTabKey = 13, kTabCaption = 14, kTabTag = 15, kTabTip = 16, kTabHlight = 17,
};

enum Event : int32_t { kTabClick = 1, kTabDblClick = 2, kMouseUp = -607 };

// The value of the Version property.
constexpr const char* kVersionText = "1.03.0000";

}  // namespace tavra_tabs

const platform::com::TypeInfo& TavraTabsTypeInfo();
const platform::com::TypeInfo& TavraTabsEventsTypeInfo();
