/*
 * Captures what one frame sent to the device and explains how two draws differ. Record runs the
 * frame, copies the draws the fake scene gathered, and reads scene and clear calls back out of the
 * recording device's text log. Difference then takes an expected and an actual draw and returns
 * one line per differing field, or an empty string when they agree. The small formatters above
 * them exist for those messages, while the Same functions compare the values themselves.
 */
#include "tests/render/frame_record.h"

#include <cstdio>
#include <sstream>

namespace frame_record {

namespace {

std::string Matrix(const D3DMATRIX& m) {
    // Reads the sixteen floats in sequence from _11, row by row; a bar separates the rows.
    const float* f = &m._11;
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart, so values that compare unequal
    // do not print alike.
    out.precision(9);
    out << "[";
    for (int i = 0; i < 16; ++i) out << (i == 0 ? "" : i % 4 == 0 ? " | " : " ") << f[i];
    out << "]";
    return out.str();
}

std::string Colour(const D3DCOLORVALUE& c) {
    std::ostringstream out;
    out.precision(9);
    out << "(" << c.r << " " << c.g << " " << c.b << " " << c.a << ")";
    return out.str();
}

std::string Material(const D3DMATERIAL9& m) {
    std::ostringstream out;
    out.precision(9);
    out << "d" << Colour(m.Diffuse) << " a" << Colour(m.Ambient) << " s" << Colour(m.Specular)
        << " e" << Colour(m.Emissive) << " p" << m.Power;
    return out.str();
}

std::string Rect(const RECT& r) {
    std::ostringstream out;
    out << "(" << r.left << " " << r.top << " " << r.right << " " << r.bottom << ")";
    return out.str();
}

// Exact, as the values are the same computation; 0 and -0 count as equal.
bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) {
    for (int i = 0; i < 16; ++i) {
        if ((&a._11)[i] != (&b._11)[i]) return false;
    }
    return true;
}

// Exact comparison as for matrices; a NaN is unequal even to itself and so shows up as a
// difference.
bool SameColour(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameMaterial(const D3DMATERIAL9& a, const D3DMATERIAL9& b) {
    return SameColour(a.Diffuse, b.Diffuse) && SameColour(a.Ambient, b.Ambient) &&
           SameColour(a.Specular, b.Specular) && SameColour(a.Emissive, b.Emissive) &&
           a.Power == b.Power;
}

// Pointers print as addresses and bools as 1 or 0.
template <typename T>
std::string Text(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string Hex(DWORD value) {
    // The longest result, 0x with eight digits and the terminator, takes 11 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Appends rather than assigns, so several differing fields add up in one message; out is left
// alone when the values agree.
void Compare(bool same, const char* field, const std::string& expected, const std::string& actual,
             std::string* out) {
    if (same) return;
    *out += std::string("  ") + field + ": expected " + expected + ", actual " + actual + "\n";
}

}  // namespace

std::vector<std::string> Frame::Texts() const {
    std::vector<std::string> texts;
    for (const fake::Draw& draw : draws) {
        if (draw.isText) texts.push_back(draw.text);
    }
    return texts;
}

Frame Record(fake::Scene& scene, const std::function<void()>& frame) {
    scene.draws.clear();
    // The device's log is not cleared as the draws are, so only entries from this index on belong
    // to the frame.
    const std::size_t first = scene.device->Calls().size();
    frame();
    Frame out;
    // A copy, so a later Record that clears the scene's draws leaves this frame intact.
    out.draws = scene.draws;
    const std::vector<std::string>& calls = scene.device->Calls();
    for (std::size_t i = first; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        if (call == "BeginScene") ++out.beginSceneCalls;
        if (call == "EndScene") ++out.endSceneCalls;
        Clear clear{};
        char rects[16] = {};
        unsigned count = 0, flags = 0, color = 0, stencil = 0;
        // The line counts as a Clear only if all six fields are read, so other calls fall through.
        // The width 15 leaves room for the terminator in rects, whose text is not kept.
        if (std::sscanf(call.c_str(), "Clear %u %15s 0x%x 0x%x %g %u", &count, rects, &flags,
                        &color, &clear.z, &stencil) == 6) {
            clear.rects = count;
            clear.flags = flags;
            clear.color = color;
            clear.stencil = stencil;
            // A draw stores the log's length at its time. For a Clear at index 12, a draw with 12
            // came before it, as entries 0 to 11 existed then; one with 13 came after.
            for (const fake::Draw& draw : out.draws) clear.drawsBefore += draw.deviceCalls <= i;
            out.clears.push_back(clear);
        }
    }
    return out;
}

std::string Describe(const fake::Draw& draw) {
    if (draw.isText) return "text \"" + draw.text + "\" at " + Rect(draw.rect);
    return draw.mesh + " subset " + std::to_string(draw.subset);
}

std::string Difference(const fake::Draw& e, const fake::Draw& a) {
    std::string out;
    Compare(e.isText == a.isText && e.mesh == a.mesh && e.subset == a.subset &&
                (!e.isText || e.text == a.text),
            "what", Describe(e), Describe(a), &out);
    // When the two draws are of different things, comparing their remaining fields would only add
    // noise.
    if (!out.empty()) return out;
    Compare(e.inScene == a.inScene, "inside BeginScene/EndScene", Text(e.inScene), Text(a.inScene),
            &out);
    // Texts and mesh subsets are judged by separate fields: a text returns here without its device
    // state being compared.
    if (e.isText) {
        const RECT &r = e.rect, &s = a.rect;
        Compare(r.left == s.left && r.top == s.top && r.right == s.right && r.bottom == s.bottom,
                "rect", Rect(r), Rect(s), &out);
        Compare(e.format == a.format, "format", Hex(e.format), Hex(a.format), &out);
        Compare(e.color == a.color, "colour", Hex(e.color), Hex(a.color), &out);
        // Compared by identity, so two recordings agree only if they used the same sprite object.
        Compare(e.sprite == a.sprite, "sprite", Text(e.sprite), Text(a.sprite), &out);
        Compare(e.spriteFlags == a.spriteFlags, "sprite Begin flags", Hex(e.spriteFlags),
                Hex(a.spriteFlags), &out);
        return out;
    }
    const fake::DrawState &x = e.state, &y = a.state;
    Compare(SameMatrix(x.world, y.world), "world", Matrix(x.world), Matrix(y.world), &out);
    Compare(SameMatrix(x.view, y.view), "view", Matrix(x.view), Matrix(y.view), &out);
    Compare(SameMatrix(x.projection, y.projection), "projection", Matrix(x.projection),
            Matrix(y.projection), &out);
    Compare(SameMaterial(x.material, y.material), "material", Material(x.material),
            Material(y.material), &out);
    // Identity again: equal contents in another texture object count as a difference.
    Compare(x.texture == y.texture, "stage-0 texture", Text(x.texture), Text(y.texture), &out);
    Compare(x.fillMode == y.fillMode, "fill mode", Text(x.fillMode), Text(y.fillMode), &out);
    Compare(x.cullMode == y.cullMode, "cull mode", Text(x.cullMode), Text(y.cullMode), &out);
    Compare(x.lighting == y.lighting, "lighting", Text(x.lighting), Text(y.lighting), &out);
    return out;
}

}  // namespace frame_record
