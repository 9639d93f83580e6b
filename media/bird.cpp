// The bird: a low-poly gull seen from high above. Model units; the game doubles them, so the
// outline spans x -3.5..3.5 and z -3.5..4 to fill the 14 x 15 hit box it is placed over.
#include <cmath>
#include <vector>

#include "media/mesh_builder.h"

namespace media {
namespace {

enum BirdMaterial : std::uint32_t {
    BodyMaterial,
    WingMaterial,
    WingTipMaterial,
    DarkMaterial,
    BeakMaterial
};

// The one light travels along +x and material ambient is black, so faces looking up show only
// their emissive colour: emissive carries the look, diffuse and specular add shape on the
// faces turned towards -x.
std::vector<Material> BirdMaterials() {
    // clang-format off
    //  name         diffuse                      power  specular            emissive
    return {
        {"Body",     {0.45f, 0.34f, 0.20f, 1}, 12, {0.35f, 0.32f, 0.28f}, {0.62f, 0.42f, 0.19f}},
        {"Wings",    {0.30f, 0.27f, 0.22f, 1}, 16, {0.30f, 0.30f, 0.30f}, {0.80f, 0.68f, 0.47f}},
        {"WingTips", {0.25f, 0.22f, 0.20f, 1}, 16, {0.30f, 0.30f, 0.30f}, {0.50f, 0.38f, 0.26f}},
        {"HeadTail", {0.30f, 0.22f, 0.16f, 1}, 10, {0.25f, 0.25f, 0.25f}, {0.40f, 0.24f, 0.12f}},
        {"Beak",     {0.40f, 0.30f, 0.05f, 1}, 20, {0.40f, 0.40f, 0.30f}, {0.95f, 0.66f, 0.10f}},
    };
    // clang-format on
}

// An ellipse across the bird's length: centre height, half width, half height at one z.
struct Section {
    float z, centreY, halfWidth, halfHeight;
};

constexpr int RingPoints = 8;

Vec3 RingPoint(const Section& s, int k) {
    // cos and sin of k * 45 degrees, without the library's transcendental functions, so that
    // every machine writes the same bytes.
    const float h = std::sqrt(0.5f);
    static const float cosines[RingPoints] = {1, h, 0, -h, -1, -h, 0, h};
    const float c = cosines[k % RingPoints];
    const float sn = cosines[(k + 6) % RingPoints];
    return {s.halfWidth * c, s.centreY + s.halfHeight * sn, s.z};
}

// A closed spindle through the sections, capped by a tip at each end.
void Loft(MeshBuilder& b, const std::vector<Section>& sections, Vec3 backTip, Vec3 frontTip) {
    for (size_t i = 0; i + 1 < sections.size(); ++i) {
        const Section& s0 = sections[i];
        const Section& s1 = sections[i + 1];
        Vec3 axis{0, (s0.centreY + s1.centreY) / 2, (s0.z + s1.z) / 2};
        for (int k = 0; k < RingPoints; ++k) {
            Vec3 a = RingPoint(s0, k), c = RingPoint(s0, k + 1);
            Vec3 d = RingPoint(s1, k), e = RingPoint(s1, k + 1);
            b.AddAway(a, c, e, axis);
            b.AddAway(a, e, d, axis);
        }
    }
    const Section& first = sections.front();
    const Section& last = sections.back();
    for (int k = 0; k < RingPoints; ++k) {
        b.AddAway(backTip, RingPoint(first, k), RingPoint(first, k + 1),
                  {0, first.centreY, first.z});
        b.AddAway(frontTip, RingPoint(last, k), RingPoint(last, k + 1), {0, last.centreY, last.z});
    }
}

Vec3 Mirror(Vec3 p, float side) {
    return {p.x * side, p.y, p.z};
}

// One wing, side -1 for the left and +1 for the right. A gull wing: the inner panel rises from
// the body to the wrist, the outer panel falls to the tip, feathers fringe the trailing edge and
// the outermost ones are dark.
void Wing(MeshBuilder& b, float side) {
    const Vec3 leading[] = {{0.55f, 2.30f, 1.10f}, {1.60f, 2.85f, 1.40f}, {2.70f, 2.55f, 0.85f}};
    const Vec3 trailing[] = {
        {0.55f, 2.15f, -0.95f}, {1.60f, 2.65f, -0.80f}, {2.70f, 2.40f, -0.55f}};
    const Vec3 tip{3.50f, 2.20f, -0.10f};
    const Vec3 feathers[] = {
        {1.05f, 2.35f, -1.50f}, {2.15f, 2.45f, -1.45f}, {3.10f, 2.25f, -1.05f}};
    const Vec3 edge[] = {trailing[0], trailing[1], trailing[2], tip};
    auto at = [side](Vec3 p) { return Mirror(p, side); };

    b.SetMaterial(WingMaterial);
    for (int i = 0; i < 2; ++i) {
        b.AddUp(at(leading[i]), at(leading[i + 1]), at(trailing[i + 1]));
        b.AddUp(at(leading[i]), at(trailing[i + 1]), at(trailing[i]));
    }
    for (int i = 0; i < 2; ++i) b.AddUp(at(edge[i]), at(edge[i + 1]), at(feathers[i]));

    b.SetMaterial(WingTipMaterial);
    b.AddUp(at(leading[2]), at(tip), at(trailing[2]));
    b.AddUp(at(edge[2]), at(edge[3]), at(feathers[2]));
}

// A fan of tail feathers behind the body, ridged along the middle, with a shallow fork.
void Tail(MeshBuilder& b) {
    const Vec3 root{0, 2.10f, -1.40f};
    const Vec3 fan[] = {{-0.35f, 1.95f, -1.80f}, {-1.25f, 1.80f, -3.20f}, {-0.60f, 1.95f, -3.50f},
                        {0.00f, 2.05f, -3.20f},  {0.60f, 1.95f, -3.50f},  {1.25f, 1.80f, -3.20f},
                        {0.35f, 1.95f, -1.80f}};
    for (int i = 0; i + 1 < 7; ++i) b.AddUp(root, fan[i], fan[i + 1]);
}

void Beak(MeshBuilder& b) {
    const Vec3 tip{0, 2.45f, 4.00f};
    const Vec3 base[] = {
        {-0.38f, 2.55f, 2.90f}, {0, 2.85f, 2.90f}, {0.38f, 2.55f, 2.90f}, {0, 2.30f, 2.90f}};
    const Vec3 centre{0, 2.55f, 3.30f};
    for (int k = 0; k < 4; ++k) b.AddAway(tip, base[k], base[(k + 1) % 4], centre);
}

}  // namespace

MeshModel BuildBird() {
    MeshModel bird;
    bird.name = "Bird";
    bird.materials = BirdMaterials();
    MeshBuilder b;

    b.SetMaterial(BodyMaterial);
    Loft(b,
         {{-1.90f, 2.00f, 0.30f, 0.25f},
          {-1.00f, 2.05f, 0.65f, 0.55f},
          {0.20f, 2.10f, 0.85f, 0.75f},
          {1.20f, 2.15f, 0.75f, 0.65f},
          {2.00f, 2.20f, 0.50f, 0.45f}},
         {0, 2.00f, -2.20f}, {0, 2.25f, 2.30f});

    Wing(b, -1);
    Wing(b, 1);

    b.SetMaterial(DarkMaterial);
    Loft(b,
         {{1.80f, 2.50f, 0.45f, 0.40f}, {2.30f, 2.60f, 0.68f, 0.60f}, {2.90f, 2.60f, 0.62f, 0.55f}},
         {0, 2.45f, 1.50f}, {0, 2.55f, 3.30f});
    Tail(b);

    b.SetMaterial(BeakMaterial);
    Beak(b);

    b.Finish(bird);
    return bird;
}

}  // namespace media
