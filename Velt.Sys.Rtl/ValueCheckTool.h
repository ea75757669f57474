// Argument checks that raise the general class with the system's texts.
#pragma once

#include <cstdint>
#include <string>

class CValueCheckTool {
public:
    CValueCheckTool() = delete;

    // "Передан пустой аргумент: owner.name" when the value is empty.
    static void CheckNotEmpty(const std::string& value, const std::string& name,
                              const std::string& owner = std::string());
    // Raises when minimum > maximum.
    static void CheckRange(int64_t minimum, int64_t maximum, const std::string& name);
    // CheckRange first, then raises when the value lies outside [minimum, maximum].
    static void CheckInRange(int64_t value, int64_t minimum, int64_t maximum, const std::string& name);
    // Raises for an empty name (reported as "ArgumentName").
    static void CheckArgumentName(const std::string& name);
    // "owner.name", or the name alone for an empty owner.
    static std::string QualifiedName(const std::string& name, const std::string& owner);
};
