/*
 * Builds the two member tables through which a host reaches the control: one for its properties
 * and methods, one for its events. Each is a static local, made on the first call and shared
 * afterwards. The control's Call switches on these numbers and reads arguments by position, so the
 * parameter order here and the indexes used there must change together.
 */
#include "controls/tabs/TavraTabsDispatch.h"

using namespace platform::com;
using namespace tavra_tabs;

const TypeInfo& TavraTabsTypeInfo() {
    const VarType I2 = VarType::I2, I4 = VarType::I4, S = VarType::Bstr, B = VarType::Bool, V = VarType::Void;
    // TabsCount is the one row with the extra flag, and Call has no put case for it.
    static const TypeInfo info(
        Guid::From("{D5C1D771-4BF6-4049-B383-925BE7F2C075}"), "_DTavraTabs",
        {
            {kTabsCount, "TabsCount", true, I4, {}, true},
            {kSiKey, "SiKey", true, S, {}},
            {kSiCaption, "SiCaption", true, S, {}},
            {kSiTag, "SiTag", true, S, {}},
            {kSiTip, "SiTip", true, S, {}},
            {kSiHlight, "SiHlight", true, B, {}},
            {kSiIndex, "SiIndex", true, I4, {}},
            {kVersion, "Version", true, S, {}},
            // Scroll gives no value (a host reading one gets Empty).
            {kScroll, "Scroll", false, V, {{"pnDir", I2}}},
            {kTabsAdd, "TabsAdd", false, I4,
             {{"pnIndex", I4}, {"plpszKey", S}, {"plpszCaption", S}, {"plpszTag", S}, {"plpszTip", S},
              {"pbHlight", I4}, {"pnMask", I2}}},
            {kTabsRemove, "TabsRemove", false, V, {{"pnIndex", I4}}},
            {kRemoveAll, "RemoveAll", false, V, {}},
            {kTabKey, "TabKey", true, S, {{"pnIndex", I4}}},
            {kTabCaption, "TabCaption", true, S, {{"pnIndex", I4}}},
            {kTabTag, "TabTag", true, S, {{"pnIndex", I4}}},
            {kTabTip, "TabTip", true, S, {{"pnIndex", I4}}},
            {kTabHlight, "TabHlight", true, B, {{"pnIndex", I4}}},
        });
    return info;
}

const TypeInfo& TavraTabsEventsTypeInfo() {
    const VarType I2 = VarType::I2, I4 = VarType::I4, V = VarType::Void;
    // TabClick and MouseUp share this list, so the control must fire both with four values in this
    // order; TabDblClick carries none.
    const std::vector<ParamInfo> mouse = {{"Button", I2}, {"Shift", I2}, {"x", I4}, {"y", I4}};
    static const TypeInfo info(Guid::From("{E36280E5-F21F-4C26-A6BF-1EC68BC4C230}"), "_DTavraTabsEvents",
                               {
                                   {kTabClick, "TabClick", false, V, mouse},
                                   {kTabDblClick, "TabDblClick", false, V, {}},
                                   {kMouseUp, "MouseUp", false, V, mouse},
                               });
    return info;
}
