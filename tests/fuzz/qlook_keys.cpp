// qlook's key script (the headless display's --keys file) on any bytes:
// parsed, and every key word it gives translated as the keyboard does.
#include <string>
#include <string_view>

#include "qlook/platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto items = qlook::parse_key_script(text, error);
    if (!items) return 0;
    for (const qlook::ScriptItem& item : *items)
        if (item.kind == qlook::ScriptItem::KEY) (void)qlook::translate_key(item.word);
    return 0;
}
