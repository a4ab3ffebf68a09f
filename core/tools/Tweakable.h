#pragma once
// Tweakable fields: a component marks the fields a designer tunes while the game runs, and the
// tweakable panel (TweakableManager) gives each one a row to read and change it.
//
// C++ has no field reflection, so a component lists its marked fields itself, in declaration
// order, by implementing TweakableOwner:
//
//   class Controller : public engine::Component, public TweakableOwner {
//       float speed = 8.f;
//       int lives = 3;
//       void DeclareTweakables(TweakableFields& f) override {
//           f.Add("Controller", "speed", speed, Tweakable(0.5f));
//           f.Add("Controller", "lives", lives, Tweakable(1));
//       }
//   };
//
// and registers with TweakableManager::AddBehaviour before its first frame, RemoveBehaviour when
// it goes. A field keeps its accessor: its name, its type, whether it is class-wide, and how to
// read and write it as text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {
class GameObject;
}

// The marker of one field: the steps of its plus and minus buttons.
struct Tweakable {
    float floatDelta = 0.1f;
    int intDelta = 1;

    Tweakable() = default;
    // A float step; the integer step is d rounded down.
    explicit Tweakable(float d);
    explicit Tweakable(double d) : Tweakable(static_cast<float>(d)) {}
    // An integer step, also the float step.
    explicit Tweakable(int n) : floatDelta(static_cast<float>(n)), intDelta(n) {}
};

enum class EnumTweakableInputType { inputField = 0, toggleButton = 1, dropDown = 2 };

// The supported types, in the order of the type table (typesDict), then enumerations, then
// anything else (shown by its own type name and refused).
enum class TweakableKind { Int, UInt, Long, Float, Bool, String, Double, GameObject, Enum, Unsupported };

// The type table: the type name of each supported kind ("int", "uint", "long", "float", "bool",
// "string", "double", "gameObject"; "enum" for enumerations).
const std::vector<std::pair<TweakableKind, std::string>>& TweakableTypesDict();
std::string_view TweakableTypeName(TweakableKind kind);

// One marked field.
struct TweakableField {
    std::string name;
    // Full name of the declaring class, namespace included ("CustomGame.AiController").
    std::string declaringType;
    TweakableKind kind = TweakableKind::Unsupported;
    // The type's own name, for the refusal of an unsupported one.
    std::string typeName;
    bool isStatic = false;
    Tweakable marker;
    void* address = nullptr;
    // Enumerations: value names in declaration order and their values.
    std::vector<std::string> enumNames;
    std::vector<int64_t> enumValues;
    int enumSize = 0; // bytes of the enumeration's underlying type

    // The current value as text: numbers in their shortest exact form, bools "True"/"False",
    // enumerations by value name, a scene object by its name ("null" without one).
    std::string ValueText() const;
    // Converts the text by the field's type and writes it. False (the field unchanged, `error` says
    // why) when the text does not convert. A scene-object field is never changed (true).
    bool Write(std::string_view text, std::string& error) const;
};

// What a component's DeclareTweakables fills.
class TweakableFields {
public:
    void Add(std::string declaringType, std::string name, int& field, Tweakable m = {});
    void Add(std::string declaringType, std::string name, uint32_t& field, Tweakable m = {});
    void Add(std::string declaringType, std::string name, int64_t& field, Tweakable m = {});
    void Add(std::string declaringType, std::string name, float& field, Tweakable m = {});
    void Add(std::string declaringType, std::string name, double& field, Tweakable m = {});
    void Add(std::string declaringType, std::string name, bool& field, Tweakable m = {});
    void Add(std::string declaringType, std::string name, std::string& field, Tweakable m = {});
    void Add(std::string declaringType, std::string name, engine::GameObject*& field, Tweakable m = {});
    // An enumeration with its value names and values in declaration order.
    template <class E>
        requires std::is_enum_v<E>
    void AddEnum(std::string declaringType, std::string name, E& field,
                 const std::vector<std::pair<std::string, E>>& values, Tweakable m = {}) {
        TweakableField f = Make(std::move(declaringType), std::move(name), TweakableKind::Enum, &field, m);
        for (const auto& [valueName, value] : values) {
            f.enumNames.push_back(valueName);
            f.enumValues.push_back(static_cast<int64_t>(value));
        }
        f.enumSize = static_cast<int>(sizeof(E));
        f.typeName = "enum";
        _fields.push_back(std::move(f));
    }
    // A field of a type the panel does not take (it is refused with a log line at registration).
    void AddUnsupported(std::string declaringType, std::string name, std::string typeName);
    // Marks the last field added as class-wide.
    void MarkStatic();

    const std::vector<TweakableField>& Fields() const { return _fields; }

private:
    static TweakableField Make(std::string declaringType, std::string name, TweakableKind kind, void* address,
                               Tweakable m);
    std::vector<TweakableField> _fields;
};

// A component with tweakable fields.
class TweakableOwner {
public:
    virtual ~TweakableOwner() = default;
    virtual void DeclareTweakables(TweakableFields& fields) = 0;
};

// Standard text-to-number conversions of the panel (surrounding spaces allowed, the whole rest
// must be the number). False when the text does not convert or is out of the type's range.
bool ParseTweakInt(std::string_view text, int64_t& out);
bool ParseTweakDouble(std::string_view text, double& out);
// The shortest text that reads back as the same value ("0.1", "5", "1e+20").
std::string FormatTweakFloat(float value);
std::string FormatTweakDouble(double value);
