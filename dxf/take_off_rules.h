#pragma once

#include "core/ascii.h"
#include "dxf/drawing_notes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// The rules of the take-off: which group codes and which entities are read,
// and what each pair does in the body of each entity. The interpreter
// (dxf/pair_interpreter.h) follows this table and nothing else; how the
// values are measured is in dxf/entity_measures.h.
//
// Group codes are compared as text. 0 starts an entity and gives its type,
// 8 is the layer, 10/20 the first point (a LINE's start, an LWPOLYLINE's
// vertex, an INSERT's insertion point), 11/21 a LINE's end point, 70 the
// polyline flags (odd: closed). LINE, LWPOLYLINE and INSERT are counted;
// every other entity adds nothing and gives its layer no entry.
//
// Beside the totals, and changing none of them, the reader notes (see
// dxf/drawing_notes.h) the curves the rules leave out (ARC, CIRCLE, ELLIPSE,
// SPLINE, old-style POLYLINE) on their layers, an LWPOLYLINE's segments
// with a bulge (code 42, not 0), measured as chords, and the header's
// $INSUNITS: a code-9 pair names a header variable, the code-70 pair after
// it gives its value. $ACADVER and $DWGCODEPAGE (their code-1 and code-3
// values) tell how the names of an older drawing are encoded
// (dxf/code_page.h).

namespace dxf {

// An optional sign and ASCII digits, of any length: the number, saturated
// far beyond any colour number, and whether it is odd. Empty for any other
// text.
struct WholeNumber {
    std::int64_t value = 0;
    bool odd = false;
};

inline std::optional<WholeNumber> whole_number(std::string_view text)
{
    std::size_t first_digit = 0;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        first_digit = 1;
    if (first_digit == text.size())
        return std::nullopt;
    constexpr std::int64_t saturation = 1'000'000'000;
    std::int64_t value = 0;
    for (std::size_t i = first_digit; i < text.size(); ++i) {
        if (!is_digit(text[i]))
            return std::nullopt;
        value = std::min(saturation, value * 10 + (text[i] - '0'));
    }
    return WholeNumber{text.front() == '-' ? -value : value, ((text.back() - '0') & 1) != 0};
}

// The group codes that matter, compared as text. Name and Colour are read
// only in LAYER table entries.
enum class Code : unsigned char {
    Other,
    Entity,
    Layer,
    X,
    Y,
    EndX,
    EndY,
    Flags,
    Name,
    Colour,
    Bulge,
    Variable,
    Text1,
    Text3
};
inline constexpr int CODE_KINDS = 14;

inline Code classify(std::string_view code)
{
    constexpr std::pair<std::string_view, Code> codes[] = {
        {"0", Code::Entity},   {"8", Code::Layer},  {"10", Code::X},    {"20", Code::Y},      {"11", Code::EndX},
        {"21", Code::EndY},    {"70", Code::Flags}, {"2", Code::Name},  {"62", Code::Colour}, {"42", Code::Bulge},
        {"9", Code::Variable}, {"1", Code::Text1},  {"3", Code::Text3},
    };
    for (const auto &[text, kind] : codes)
        if (code == text)
            return kind;
    return Code::Other;
}

// Prefix: the start of a piece of the text, before its first code-0 pair,
// whose entity only the pieces before it know. LayerRecord: an entry of the
// LAYER table, read only for sinks that want geometry. Curve: an entity
// noted as a curve, not measured. Units, Version, CodePage: the header
// variables $INSUNITS, $ACADVER and $DWGCODEPAGE, from their code-9 pair on.
enum class Entity : unsigned char {
    None,
    Line,
    Polyline,
    Insert,
    LayerRecord,
    Curve,
    Units,
    Version,
    CodePage,
    Prefix
};
inline constexpr int ENTITY_KINDS = 10;

struct EntityType {
    Entity entity = Entity::None;
    Curve curve = Curve::Arc; // of a Curve
};

inline EntityType entity_type(std::string_view type, bool geometry)
{
    if (type == "LINE")
        return {Entity::Line};
    if (type == "LWPOLYLINE")
        return {Entity::Polyline};
    if (type == "INSERT")
        return {Entity::Insert};
    if (geometry && type == "LAYER")
        return {Entity::LayerRecord};
    constexpr std::pair<std::string_view, Curve> curves[] = {
        {"ARC", Curve::Arc},       {"CIRCLE", Curve::Circle},        {"ELLIPSE", Curve::Ellipse},
        {"SPLINE", Curve::Spline}, {"POLYLINE", Curve::OldPolyline},
    };
    for (const auto &[name, curve] : curves)
        if (type == name)
            return {Entity::Curve, curve};
    return {Entity::None};
}

// The entity a code-9 pair starts: the header variable named by its value.
inline Entity variable_entity(std::string_view name)
{
    if (name == "$INSUNITS")
        return Entity::Units;
    if (name == "$ACADVER")
        return Entity::Version;
    if (name == "$DWGCODEPAGE")
        return Entity::CodePage;
    return Entity::None;
}

// Whether a pair with the code is read in the body of the entity; the code 0
// is read everywhere, since it ends the body.
constexpr bool is_read_by(Entity entity, Code code, bool geometry)
{
    switch (entity) {
    case Entity::None:
        return code == Code::Entity || code == Code::Variable;
    case Entity::Insert:
        return code == Code::Entity || code == Code::Layer || (geometry && (code == Code::X || code == Code::Y));
    case Entity::Line:
        return code == Code::Entity || code == Code::Layer || code == Code::X || code == Code::Y || code == Code::EndX
            || code == Code::EndY;
    case Entity::Polyline:
        return code == Code::Entity || code == Code::Layer || code == Code::X || code == Code::Y || code == Code::Flags
            || code == Code::Bulge;
    case Entity::LayerRecord:
        return code == Code::Entity || code == Code::Name || code == Code::Colour;
    case Entity::Curve:
        return code == Code::Entity || code == Code::Layer;
    case Entity::Units:
        return code == Code::Entity || code == Code::Variable || code == Code::Flags;
    case Entity::Version:
        return code == Code::Entity || code == Code::Variable || code == Code::Text1;
    case Entity::CodePage:
        return code == Code::Entity || code == Code::Variable || code == Code::Text3;
    case Entity::Prefix:
        // Whatever the entity that the piece before began reads.
        for (Entity e : {Entity::None, Entity::Line, Entity::Polyline, Entity::Insert, Entity::LayerRecord,
                         Entity::Curve, Entity::Units, Entity::Version, Entity::CodePage})
            if (is_read_by(e, code, geometry) && (geometry || e != Entity::LayerRecord))
                return true;
        return false;
    }
    return false;
}

// What a pair does in the body of an entity (or before any entity).
enum class Action : unsigned char {
    Skip,
    Start,
    Layer,
    StartX,
    StartY,
    EndX,
    EndY,
    PolylineX,
    PolylineY,
    Flags,
    Name,
    Colour,
    Bulge,
    Variable,
    Units,
    Version,
    CodePage,
    Keep
};

constexpr Action action_of(Entity entity, Code code, bool geometry)
{
    if (!is_read_by(entity, code, geometry))
        return Action::Skip;
    if (entity == Entity::Prefix && code != Code::Entity)
        return Action::Keep;
    switch (code) {
    case Code::Entity:
        return Action::Start;
    case Code::Layer:
        return Action::Layer;
    case Code::X:
        return entity == Entity::Polyline ? Action::PolylineX : Action::StartX;
    case Code::Y:
        return entity == Entity::Polyline ? Action::PolylineY : Action::StartY;
    case Code::EndX:
        return Action::EndX;
    case Code::EndY:
        return Action::EndY;
    case Code::Flags:
        return entity == Entity::Units ? Action::Units : Action::Flags;
    case Code::Name:
        return Action::Name;
    case Code::Colour:
        return Action::Colour;
    case Code::Bulge:
        return Action::Bulge;
    case Code::Variable:
        return Action::Variable;
    case Code::Text1:
        return Action::Version;
    case Code::Text3:
        return Action::CodePage;
    case Code::Other:
        break;
    }
    return Action::Skip;
}

using ActionTable = std::array<std::array<Action, CODE_KINDS>, ENTITY_KINDS>;

constexpr ActionTable action_table(bool geometry)
{
    ActionTable table{};
    for (int e = 0; e < ENTITY_KINDS; ++e)
        for (int c = 0; c < CODE_KINDS; ++c)
            table[e][c] = action_of(static_cast<Entity>(e), static_cast<Code>(c), geometry);
    return table;
}

} // namespace dxf
