// The picture is painted in a fixed order — sky, moon and clouds; the sea with the moon's
// path; a far headland; the cliff; the fortress; foam and spray; the glow of lit windows — each
// layer a plain function of the position, so any part can be moved or recoloured on its own.
// Every pixel averages 3 x 3 samples to soften edges.
//
// The same bytes must come out on every machine, because the program's tests record a checksum
// of the picture. Doubles are therefore used only with + - * / floor and sqrt, which IEEE 754
// rounds exactly; nothing from the C library whose last bit may vary (sin, exp, pow), and the
// build turns off fused multiply-add contraction. Randomness comes from an integer hash with
// fixed seeds.
#include "tools/asset_gen/background.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace asset_gen {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kSamples = 3;  // per axis, per pixel

// ---------------------------------------------------------------------------------------------
// Arithmetic

struct Colour {
    double r;
    double g;
    double b;
};

Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Colour operator*(Colour a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

double Clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}

Colour Mix(Colour a, Colour b, double t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

double SmoothStep(double edge0, double edge1, double v) {
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// 1 at distance 0, 0.5 at `radius`, falling off as 1 / d^2 beyond: a cheap soft glow.
double Glow(double dx, double dy, double radius) {
    return 1 / (1 + (dx * dx + dy * dy) / (radius * radius));
}

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9e3779b9u;
    h ^= static_cast<uint32_t>(x) * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// A hash as a number in [0, 1).
double Random01(int32_t x, int32_t y, uint32_t seed) {
    return Hash(x, y, seed) / 4294967296.0;
}

// Gradient noise: about -0.7..0.7, smooth, one feature per unit.
double Noise(double x, double y, uint32_t seed) {
    // clang-format off
    static constexpr double kGradients[8][2] = {
        {1, 0}, {-1, 0}, {0, 1}, {0, -1},
        {0.7071, 0.7071}, {-0.7071, 0.7071}, {0.7071, -0.7071}, {-0.7071, -0.7071},
    };
    // clang-format on
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx);
    const int32_t iy = static_cast<int32_t>(fy);
    const double tx = x - fx;
    const double ty = y - fy;
    double corner[2][2];
    for (int cy = 0; cy < 2; ++cy) {
        for (int cx = 0; cx < 2; ++cx) {
            const double* g = kGradients[Hash(ix + cx, iy + cy, seed) & 7];
            corner[cy][cx] = g[0] * (tx - cx) + g[1] * (ty - cy);
        }
    }
    const double u = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    const double v = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    return Mix(Mix(corner[0][0], corner[0][1], u), Mix(corner[1][0], corner[1][1], u), v);
}

// Fractal noise: octaves of halving size, each turned by a 3-4-5 rotation so that the lattice
// never lines up. About -0.8..0.8.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0;
    double amplitude = 0.5;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += amplitude * Noise(x, y, seed + static_cast<uint32_t>(octave));
        const double nx = 0.8 * x - 0.6 * y;
        const double ny = 0.6 * x + 0.8 * y;
        x = nx * 2.03 + 17.1;
        y = ny * 2.03 - 9.7;
        amplitude *= 0.5;
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------
// The scene. Screen pixels, x to the right, y down; the horizon is a little below the middle.

constexpr double kHorizon = 126;

// A low moon to the right over the open sea, breaking through a ragged edge of cloud.
constexpr double kMoonX = 234;
constexpr double kMoonY = 78;
constexpr double kMoonRadius = 11.5;

constexpr Colour kMoonLight = {0.80, 0.84, 0.92};
constexpr Colour kLightning = {0.55, 0.55, 0.80};
constexpr Colour kWindowLight = {1.00, 0.66, 0.28};
constexpr Colour kFoamColour = {0.80, 0.84, 0.90};

// Seeds, one per independent pattern.
constexpr uint32_t kSeedCloud = 100;
constexpr uint32_t kSeedCloudWarp = 200;
constexpr uint32_t kSeedMoonFace = 300;
constexpr uint32_t kSeedStars = 400;
constexpr uint32_t kSeedWaves = 500;
constexpr uint32_t kSeedGlitter = 600;
constexpr uint32_t kSeedRock = 700;
constexpr uint32_t kSeedCliffEdge = 800;
constexpr uint32_t kSeedStone = 900;
constexpr uint32_t kSeedFoam = 1000;
constexpr uint32_t kSeedHeadland = 1100;
constexpr uint32_t kSeedGrain = 1200;

double MoonDistance(double x, double y) {
    const double dx = x - kMoonX;
    const double dy = y - kMoonY;
    return std::sqrt(dx * dx + dy * dy);
}

// How strongly the moon lights a cloud, a wall or the air at (x, y): strong close by, never 0.
double MoonlightAt(double x, double y) {
    return 0.12 + 0.88 * Glow(x - kMoonX, y - kMoonY, 60);
}

// --- Sky

// Cloud cover 0..1: wind-torn masses, heavy overhead and over the fortress, thinning towards
// the sea, with a rift opening above and right of the moon so that a ragged edge still
// crosses its lower left.
double CloudDensity(double x, double y) {
    const double warpX = x + 34 * Fbm(x * 0.007, y * 0.018, 3, kSeedCloudWarp);
    const double warpY = y + 14 * Fbm(x * 0.007 + 5.3, y * 0.018 + 1.7, 3, kSeedCloudWarp + 10);
    const double n = Fbm(warpX * 0.0065, warpY * 0.016, 6, kSeedCloud);
    const double overhead = 0.36 * (1 - SmoothStep(0, 100, y)) + 0.05 - 0.0004 * x;
    const double rift = 0.50 * Glow((x - kMoonX - 14) / 1.8, y - kMoonY + 12, 17);
    // The edge over the moon: a front running from lower left to upper right.
    const double front = (x - kMoonX) + 1.2 * (kMoonY - y) + 6;
    const double veil = 0.35 * (1 - SmoothStep(-4, 10, front)) * Glow(x - kMoonX, y - kMoonY, 30);
    return SmoothStep(-0.04, 0.24, n + overhead - rift + veil);
}

Colour StarsAt(double x, double y) {
    const int32_t px = static_cast<int32_t>(std::floor(x));
    const int32_t py = static_cast<int32_t>(std::floor(y));
    const double chance = Random01(px, py, kSeedStars);
    if (chance > 0.003) return {0, 0, 0};
    const double brightness = (0.15 + 130 * (0.003 - chance)) * (1 - SmoothStep(50, 110, y));
    return Colour{0.8, 0.85, 1.0} * brightness;
}

Colour MoonDisc(double x, double y) {
    const double d = MoonDistance(x, y) / kMoonRadius;
    const double maria =
        SmoothStep(0.05, 0.35, Fbm((x - kMoonX) * 0.16, (y - kMoonY) * 0.16, 3, kSeedMoonFace));
    const double limb = 1 - 0.15 * d * d;
    return Colour{1.05, 1.02, 0.95} * (limb * (1 - 0.14 * maria));
}

Colour Sky(double x, double y) {
    const double height = Clamp01(y / kHorizon);
    Colour sky = Mix(Colour{0.050, 0.056, 0.110}, Colour{0.210, 0.230, 0.300}, height * height);
    const double dx = x - kMoonX;
    const double dy = y - kMoonY;
    sky = sky + kMoonLight * (0.55 * Glow(dx, dy, 15) + 0.25 * Glow(dx, dy, 70));
    sky = sky + StarsAt(x, y);

    const double moonEdge = SmoothStep(kMoonRadius + 0.4, kMoonRadius - 0.4, MoonDistance(x, y));
    if (moonEdge > 0) sky = Mix(sky, MoonDisc(x, y), moonEdge);

    // Clouds catch the moon on the side that faces it: density falling off towards the moon
    // is a lit edge, rising towards it a shadowed flank.
    const double density = CloudDensity(x, y);
    if (density <= 0) return sky;
    const double distance = std::max(MoonDistance(x, y), 1.0);
    const double stepX = 3 * (kMoonX - x) / distance;
    const double stepY = 3 * (kMoonY - y) / distance;
    const double relief = density - CloudDensity(x + stepX, y + stepY);
    const double light = MoonlightAt(x, y) * (0.30 + 2.2 * Clamp01(relief + 0.05));
    // Far off behind the fortress, lightning flickers inside the clouds.
    const double flash = 0.30 * Glow(x - 40, (y - 30) * 1.4, 40) * (0.5 + density);
    const Colour cloud =
        Colour{0.070, 0.074, 0.100} + kMoonLight * (0.85 * light) + kLightning * flash;
    return Mix(sky, cloud, density * 0.96);
}

// --- Sea

// Distance of the water seen at row y (large at the horizon), and the wave field there:
// crests run across the picture, so the field is stretched sideways.
double SeaDistance(double y) {
    return 60 / (y - kHorizon + 0.6);
}

double SeaAcross(double x, double distance) {
    return (x - 160) * distance / 60;
}

// Long swell everywhere, and close in a short chop that would only flicker further out.
double Waves(double x, double distance) {
    const double across = SeaAcross(x, distance);
    const double swell = Fbm(across * 0.35, distance * 1.6, 5, kSeedWaves);
    const double chop = Fbm(across * 2.2, distance * 7.0, 3, kSeedWaves + 10);
    return swell + 0.6 * chop * (1 - SmoothStep(1.0, 2.5, distance));
}

Colour Sea(double x, double y) {
    const double distance = SeaDistance(y);
    const double nearness = Clamp01((y - kHorizon) / (kHeight - kHorizon));
    // Far water mirrors the bright sky low down; near water is dark.
    Colour water =
        Mix(Colour{0.200, 0.220, 0.280}, Colour{0.055, 0.085, 0.110}, SmoothStep(0, 0.5, nearness));

    // Waves fade out towards the horizon, where they would only be noise at this size.
    const double detail = 1 - SmoothStep(6, 40, distance);
    const double wave = Waves(x, distance);
    const double slope = wave - Waves(x, SeaDistance(y - 0.8));
    // Faces tipped towards the viewer mirror the brighter sky; troughs stay dark.
    const double tilt = detail * (1.8 * wave - 1.5 * slope);
    water = water * (1 + 0.8 * tilt) + Colour{0.085, 0.105, 0.135} * tilt;

    // The moon's path: a column of glitter under the moon, widening towards the viewer.
    const double width = 3 + 0.50 * (y - kHorizon);
    const double across = (x - kMoonX) / width;
    const double path = 1 / ((1 + across * across) * (1 + across * across));
    const double glitter =
        SmoothStep(0.02, 0.40,
                   Fbm(SeaAcross(x, distance) * 1.1, distance * 5.3, 3, kSeedGlitter) + 0.3 * wave);
    const double sheen = (1 - detail) * 0.5 + detail * (0.12 + 1.1 * glitter);
    water = water + kMoonLight * (path * sheen * (1 - 0.3 * nearness));
    // Crests everywhere pick up a little of the moon's light; the highest break into
    // whitecaps, more of them nearer the viewer where the storm heaps the sea up.
    water = water + kMoonLight * (0.10 * detail * Clamp01(wave * 3) * MoonlightAt(x, kMoonY));
    const double cap = SmoothStep(0.22, 0.36, wave + 0.12 * nearness) * detail;
    const double froth = SmoothStep(-0.1, 0.3, Fbm(x * 0.2, y * 0.6, 3, kSeedFoam + 70));
    return Mix(water, kFoamColour * (0.55 + 0.3 * nearness), cap * froth * 0.8);
}

// --- A far headland on the horizon at the right, blue with distance

double HeadlandTop(double x) {
    const double rise = SmoothStep(266, 304, x);
    return kHorizon - rise * (7 + 3 * Fbm(x * 0.05, 0, 3, kSeedHeadland)) + 0.5;
}

// --- The cliff: a plateau at the left, its broken face dropping to the sea and out of frame

constexpr double kPlateau = 110;

double PlateauTop(double x) {
    return kPlateau + 2.5 * Fbm(x * 0.04, 3.1, 4, kSeedCliffEdge);
}

// The right-hand edge of the cliff at row y, leaning out as it falls, ragged.
double CliffEdge(double y) {
    const double lean = 130 + (y - kPlateau) * 0.36;
    return lean + 7 * Fbm(y * 0.05, 7.7, 5, kSeedCliffEdge + 20);
}

// A rock stack standing in the water off the cliff's foot.
constexpr double kStackX = 190;
constexpr double kStackTop = 160;
constexpr double kStackFoot = 186;

double StackHalfWidth(double y) {
    return 2 + (y - kStackTop) * 0.30 + 1.5 * Fbm(y * 0.2, 1, 3, kSeedRock + 40);
}

bool InStack(double x, double y) {
    return y >= kStackTop && y < kStackFoot && std::abs(x - kStackX) < StackHalfWidth(y);
}

bool InCliff(double x, double y) {
    return InStack(x, y) || (y >= PlateauTop(x) && x <= CliffEdge(y));
}

// The rock as a height field: strata in ledges, broken by vertical fissures.
double RockRelief(double x, double y) {
    const double mass = Fbm(x * 0.025, y * 0.035, 3, kSeedRock + 30);
    const double strata = Fbm(x * 0.03, y * 0.16, 4, kSeedRock);
    const double grain = Fbm(x * 0.22, y * 0.22, 3, kSeedRock + 10);
    const double fissure = std::abs(Fbm(x * 0.05, y * 0.025, 3, kSeedRock + 20));
    return 1.1 * mass + 0.5 * strata + 0.25 * grain + 0.18 * SmoothStep(0.0, 0.05, fissure);
}

Colour Rock(double x, double y) {
    const double relief = RockRelief(x, y);
    // Faces turned up and to the right, towards the moon, catch its light.
    const double facing = Clamp01((relief - RockRelief(x + 1.5, y - 1.5)) * 5);
    // Darker away from the moon, in the cliff's own shadow at the left and low down.
    const double shadow = 0.55 + 0.45 * SmoothStep(20, 150, x) - 0.25 * SmoothStep(150, 200, y);
    Colour rock = Colour{0.120, 0.110, 0.118} * ((0.55 + 1.0 * relief) * shadow);
    // The edge of the face turned to the moon is rim-lit.
    const double edge = InStack(x, y) ? kStackX + StackHalfWidth(y) : CliffEdge(y);
    const double rim = SmoothStep(12, 0, edge - x) * (y > kPlateau + 2 ? 1 : 0.5);
    const double lit = Clamp01(facing * (0.45 + 0.8 * rim) + 0.35 * rim);
    rock = rock + kMoonLight * (0.60 * lit * MoonlightAt(x, y));
    // Turf on the plateau, a shade greener along its top.
    const double turf = SmoothStep(PlateauTop(x) + 3, PlateauTop(x), y);
    return Mix(rock, Colour{0.070, 0.095, 0.075}, turf * 0.7);
}

// --- The fortress

// Towers and walls as rectangles from `top` down into the rock. A round tower is shaded as a
// cylinder and wears a conical roof of `roofHeight`; the others end in battlements.
struct Building {
    double left;
    double right;
    double top;
    double roofHeight;  // 0: battlements instead of a roof
    bool round;
};

// Back to front: later entries cover earlier ones.
constexpr Building kFortress[] = {
    {8, 124, 95, 0, false},    // curtain wall along the cliff top
    {20, 38, 86, 10, false},   // hall, gabled
    {38, 72, 58, 0, false},    // keep
    {62, 71, 40, 13, true},    // the keep's stair turret
    {2, 17, 72, 16, true},     // west tower
    {80, 92, 80, 0, false},    // gatehouse
    {102, 120, 64, 19, true},  // sea tower at the cliff's edge
};

// Small lit windows (left, top, width, height), warm against the cold night.
struct Window {
    int left;
    int top;
    int width;
    int height;
};

constexpr Window kWindows[] = {
    {8, 78, 1, 2},   {8, 87, 1, 2},   {12, 82, 1, 2},  {26, 90, 2, 2},  {32, 90, 2, 2},
    {44, 64, 1, 3},  {50, 64, 1, 3},  {56, 64, 1, 3},  {50, 74, 1, 3},  {62, 74, 1, 3},
    {44, 84, 1, 2},  {66, 46, 1, 2},  {85, 86, 2, 3},  {107, 70, 1, 2}, {112, 70, 1, 2},
    {110, 80, 1, 3}, {106, 90, 1, 2}, {115, 97, 1, 2}, {66, 58, 1, 2},
};

bool InWindow(double x, double y) {
    for (const Window& w : kWindows) {
        if (x >= w.left && x < w.left + w.width && y >= w.top && y < w.top + w.height) return true;
    }
    return false;
}

// Stone with `light` 0..1 of moonlight: courses of blocks with mortar lines.
Colour Stone(double x, double y, double light) {
    const int32_t course = static_cast<int32_t>(std::floor(y / 3));
    const double joint = std::floor((x + (course & 1) * 2.5) / 5);
    const double block = 0.85 + 0.3 * Random01(static_cast<int32_t>(joint), course, kSeedStone);
    const double mortar = (y - course * 3 < 0.7) ? 0.75 : 1.0;
    const double weather = 1 + 0.35 * Fbm(x * 0.15, y * 0.15, 3, kSeedStone + 1);
    const Colour dark = Colour{0.085, 0.085, 0.105} * (block * mortar * weather);
    return dark + kMoonLight * (0.45 * light * mortar);
}

// Battlements: merlons two pixels wide with two-pixel gaps, three rows high.
bool InBattlements(const Building& b, double x, double y) {
    if (y >= b.top) return true;
    if (y < b.top - 3) return false;
    return static_cast<int32_t>(std::floor(x - b.left)) % 4 < 2;
}

// The colour of the fortress at (x, y); false where something behind it shows.
bool Fortress(double x, double y, Colour* out) {
    if (y >= PlateauTop(x) + 1) return false;
    bool hit = false;
    for (const Building& b : kFortress) {
        const double centre = (b.left + b.right) / 2;
        if (b.roofHeight > 0 && y < b.top && y >= b.top - b.roofHeight) {
            // Roof: a cone (or gable) one pixel wider than the walls on each side.
            const double halfWidth = (b.right - b.left) / 2 + 1;
            const double reach = halfWidth * (y - (b.top - b.roofHeight)) / b.roofHeight;
            if (std::abs(x - centre) > reach) continue;
            const double side = Clamp01((x - centre) / (reach + 0.01) * 0.5 + 0.5);
            const double light = SmoothStep(0.45, 1.0, side);
            *out = Colour{0.070, 0.075, 0.100} + kMoonLight * (0.42 * light);
            hit = true;
            continue;
        }
        if (x < b.left || x >= b.right) continue;
        if (b.roofHeight == 0 && !InBattlements(b, x, y)) continue;
        if (b.roofHeight > 0 && y < b.top) continue;
        // Round towers turn to the moon across their width; flat walls only at the edge.
        const double across = (x - b.left) / (b.right - b.left);
        const double light = b.round ? SmoothStep(0.3, 1.0, across) * 0.9
                                     : SmoothStep(b.right - 2.5, b.right, x) * 0.8 + 0.08;
        *out = Stone(x, y, light);
        hit = true;
    }
    if (hit && InWindow(x, y)) *out = kWindowLight;
    return hit;
}

// The glow each lit window throws on the air and stone around it.
Colour WindowGlow(double x, double y) {
    double glow = 0;
    for (const Window& w : kWindows) {
        const double cx = w.left + w.width / 2.0;
        const double cy = w.top + w.height / 2.0;
        glow += Glow(x - cx, (y - cy) * 1.2, 2.2);
    }
    return Colour{0.55, 0.28, 0.08} * (0.25 * glow);
}

// A banner on the stair turret, the one touch of colour in the stone.
bool Banner(double x, double y, Colour* out) {
    if (x >= 66 && x < 67 && y >= 20 && y < 28) {
        *out = {0.08, 0.08, 0.09};  // the pole
        return true;
    }
    const double ripple = 0.8 * Noise(x * 0.5, 0.3, kSeedStone + 7);
    if (x >= 67 && x < 75 && y >= 20 + ripple && y < 24 + ripple - (x - 67) * 0.2) {
        *out = Colour{0.50, 0.06, 0.05} * (0.8 + 0.6 * Clamp01((x - 67) / 8));
        return true;
    }
    return false;
}

// --- Foam and spray where the sea breaks on the rocks

// Surf along the cliff's foot and round the stack, thickening towards the viewer.
double Surf(double x, double y) {
    const double pattern = Fbm(x * 0.16, y * 0.45, 4, kSeedFoam);
    const double offCliff = x - CliffEdge(y);
    const double alongCliff = (1 - SmoothStep(0, 14, offCliff)) * SmoothStep(140, 185, y);
    const double belowStack = y - kStackFoot;
    const double offStack = std::abs(x - kStackX) - StackHalfWidth(kStackFoot);
    const double roundStack =
        (1 - SmoothStep(-2, 8, offStack)) * (1 - SmoothStep(0, 5, std::abs(belowStack + 1)));
    const double place = std::max(alongCliff, roundStack);
    return place * SmoothStep(-0.10, 0.25, pattern);
}

// Spray thrown up the cliff face by a breaking wave, thinning as it rises.
double Spray(double x, double y) {
    constexpr double kFootX = 162;
    constexpr double kFootY = 186;
    if (y > kFootY + 4 || y < kFootY - 40) return 0;
    const double rise = Clamp01((kFootY - y) / 34);
    const double spread = 4 + rise * 12;
    const double body = Glow((x - kFootX - rise * 6) / spread, (y - kFootY) / 26, 0.9);
    const double wisps = SmoothStep(-0.10, 0.25, Fbm(x * 0.14, y * 0.14, 5, kSeedFoam + 30));
    return Clamp01(body * wisps * (1 - rise) * 1.8);
}

Colour Scene(double x, double y) {
    Colour colour = y < kHorizon ? Sky(x, y) : Sea(x, y);
    if (y < kHorizon + 0.5 && y >= HeadlandTop(x)) {
        colour = Colour{0.085, 0.100, 0.140} + kMoonLight * (0.05 * Glow(x - kMoonX, 0, 40));
    }
    if (InCliff(x, y)) {
        colour = Rock(x, y);
    } else {
        colour = Mix(colour, kFoamColour * 1.05, Surf(x, y));
    }
    Colour building{};
    if (Fortress(x, y, &building)) colour = building;
    if (Banner(x, y, &building)) colour = building;
    colour = Mix(colour, kFoamColour * (0.75 + 0.5 * MoonlightAt(x, y)), Spray(x, y) * 0.85);
    colour = colour + WindowGlow(x, y);
    // A gentle vignette keeps the eye in the middle, where the panels are.
    const double ex = (x - 160) / 160;
    const double ey = (y - 100) / 100;
    return colour * (1 - 0.25 * (ex * ex * 0.8 + ey * ey * 0.5));
}

// A gentle lift of the darks (about a third at the bottom, none at full light): the program
// shows the picture only as 23 greys at half brightness, where the shadows would sink to black.
double Tone(double v) {
    v = Clamp01(v);
    return v * (1.35 - 0.35 * v);
}

// ---------------------------------------------------------------------------------------------
// Quantisation to 256 palette colours

struct Rgb6 {
    int r;
    int g;
    int b;
};

int Key(const Rgb6& c) {
    return (c.r << 12) | (c.g << 6) | c.b;
}

// Weighted distance, heavier on green as the eye (and the grey conversion) is.
int Distance(const Rgb6& a, const Rgb6& b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return 3 * dr * dr + 6 * dg * dg + 2 * db * db;
}

// A colour of the picture and how many pixels have it.
struct Entry {
    Rgb6 colour;
    int count;
};

// Renders every pixel to 6-bit components, with a fine grain so that the smooth sky does not
// break into bands in 64 steps.
std::vector<Rgb6> RenderPixels() {
    std::vector<Rgb6> pixels(kWidth * kHeight);
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    sum = sum + Scene(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
                }
            }
            const Colour c = sum * (1.0 / (kSamples * kSamples));
            const double channel[3] = {Tone(c.r), Tone(c.g), Tone(c.b)};
            // One grain for all three components: it dithers brightness, not hue.
            const double grain = Random01(px, py, kSeedGrain) - 0.5;
            int out[3];
            for (int i = 0; i < 3; ++i) {
                const double v = std::floor(channel[i] * 63 + 0.5 + grain * 1.6);
                out[i] = static_cast<int>(std::clamp(v, 0.0, 63.0));
            }
            pixels[py * kWidth + px] = {out[0], out[1], out[2]};
        }
    }
    return pixels;
}

// Median cut: split the box of colours with the most pixels times widest spread at the
// weighted median of its widest component, until there are `count` boxes. Returns each box's
// mean colour.
std::vector<Rgb6> MedianCut(std::vector<Entry> entries, int count) {
    struct Box {
        size_t begin;
        size_t end;
    };
    auto component = [](const Rgb6& c, int axis) {
        return axis == 0 ? c.r : axis == 1 ? c.g : c.b;
    };
    auto widest = [&](const Box& box, int* axisOut) {
        int best = -1;
        for (int axis = 0; axis < 3; ++axis) {
            int low = 63;
            int high = 0;
            for (size_t i = box.begin; i < box.end; ++i) {
                low = std::min(low, component(entries[i].colour, axis));
                high = std::max(high, component(entries[i].colour, axis));
            }
            if (high - low > best) {
                best = high - low;
                *axisOut = axis;
            }
        }
        return best;
    };
    std::vector<Box> boxes = {{0, entries.size()}};
    while (static_cast<int>(boxes.size()) < count) {
        size_t chosen = boxes.size();
        int64_t bestScore = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int axis = 0;
            int64_t pixels = 0;
            for (size_t e = boxes[i].begin; e < boxes[i].end; ++e) pixels += entries[e].count;
            const int64_t score = pixels * widest(boxes[i], &axis);
            if (score > bestScore) {
                bestScore = score;
                chosen = i;
            }
        }
        if (chosen == boxes.size()) break;
        Box box = boxes[chosen];
        int axis = 0;
        widest(box, &axis);
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  entries.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [&](const Entry& a, const Entry& b) {
                      const int ca = component(a.colour, axis);
                      const int cb = component(b.colour, axis);
                      return ca != cb ? ca < cb : Key(a.colour) < Key(b.colour);
                  });
        int64_t total = 0;
        for (size_t e = box.begin; e < box.end; ++e) total += entries[e].count;
        int64_t running = 0;
        size_t split = box.begin + 1;
        for (size_t e = box.begin; e + 1 < box.end; ++e) {
            running += entries[e].count;
            split = e + 1;
            if (2 * running >= total) break;
        }
        boxes[chosen] = {box.begin, split};
        boxes.push_back({split, box.end});
    }
    std::vector<Rgb6> means;
    for (const Box& box : boxes) {
        int64_t sum[3] = {0, 0, 0};
        int64_t pixels = 0;
        for (size_t e = box.begin; e < box.end; ++e) {
            sum[0] += int64_t{entries[e].colour.r} * entries[e].count;
            sum[1] += int64_t{entries[e].colour.g} * entries[e].count;
            sum[2] += int64_t{entries[e].colour.b} * entries[e].count;
            pixels += entries[e].count;
        }
        means.push_back({static_cast<int>((sum[0] + pixels / 2) / pixels),
                         static_cast<int>((sum[1] + pixels / 2) / pixels),
                         static_cast<int>((sum[2] + pixels / 2) / pixels)});
    }
    return means;
}

int Nearest(const std::vector<Rgb6>& palette, const Rgb6& colour) {
    int best = 0;
    int bestDistance = Distance(palette[0], colour);
    for (size_t i = 1; i < palette.size(); ++i) {
        const int d = Distance(palette[i], colour);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Refines the palette by k-means over the picture's colours, then makes sure every entry is
// the nearest for some colour: an entry nobody picks (an empty cluster, or a duplicate after
// rounding) takes over the colour that is served worst. Returns false if that cannot be done.
bool RefinePalette(const std::vector<Entry>& entries, std::vector<Rgb6>* palette) {
    constexpr int kRounds = 12;
    constexpr int kRepairs = 2000;
    std::vector<int> owner(entries.size());
    for (int round = 0; round < kRounds + kRepairs; ++round) {
        std::vector<int> used(palette->size(), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            owner[i] = Nearest(*palette, entries[i].colour);
            used[owner[i]] += entries[i].count;
        }
        const auto unused = std::find(used.begin(), used.end(), 0);
        if (unused != used.end()) {
            // Give the idle entry the colour with the largest total error.
            size_t worst = 0;
            int64_t worstError = -1;
            for (size_t i = 0; i < entries.size(); ++i) {
                const int64_t error =
                    int64_t{Distance(entries[i].colour, (*palette)[owner[i]])} * entries[i].count;
                if (error > worstError) {
                    worstError = error;
                    worst = i;
                }
            }
            if (worstError <= 0) return false;
            (*palette)[unused - used.begin()] = entries[worst].colour;
            continue;
        }
        if (round >= kRounds) return true;
        std::vector<int64_t> sums(palette->size() * 4, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            int64_t* s = &sums[owner[i] * 4];
            s[0] += int64_t{entries[i].colour.r} * entries[i].count;
            s[1] += int64_t{entries[i].colour.g} * entries[i].count;
            s[2] += int64_t{entries[i].colour.b} * entries[i].count;
            s[3] += entries[i].count;
        }
        for (size_t p = 0; p < palette->size(); ++p) {
            const int64_t* s = &sums[p * 4];
            (*palette)[p] = {static_cast<int>((s[0] + s[3] / 2) / s[3]),
                             static_cast<int>((s[1] + s[3] / 2) / s[3]),
                             static_cast<int>((s[2] + s[3] / 2) / s[3])};
        }
    }
    return false;
}

}  // namespace

bool BuildBackground(Image* image, std::string* error) {
    const std::vector<Rgb6> pixels = RenderPixels();

    // The picture's distinct colours in key order, so that every later step is deterministic.
    std::vector<int> counts(1 << 18, 0);
    for (const Rgb6& p : pixels) ++counts[Key(p)];
    std::vector<Entry> entries;
    for (int key = 0; key < (1 << 18); ++key) {
        if (counts[key] > 0)
            entries.push_back({{key >> 12, (key >> 6) & 63, key & 63}, counts[key]});
    }
    if (entries.size() < 256) {
        *error = "background: only " + std::to_string(entries.size()) +
                 " distinct colours, 256 are needed";
        return false;
    }

    std::vector<Rgb6> palette = MedianCut(entries, 256);
    if (!RefinePalette(entries, &palette)) {
        *error = "background: could not give every palette entry a pixel";
        return false;
    }
    // Dark to light, so that the palette reads as a ramp in a viewer.
    std::vector<int> order(256);
    for (int i = 0; i < 256; ++i) order[i] = i;
    auto luma = [&](int i) { return palette[i].r * 30 + palette[i].g * 59 + palette[i].b * 11; };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return luma(a) != luma(b) ? luma(a) < luma(b) : Key(palette[a]) < Key(palette[b]);
    });
    std::vector<int> rank(256);
    for (int i = 0; i < 256; ++i) rank[order[i]] = i;

    image->width = kWidth;
    image->height = kHeight;
    for (int i = 0; i < 256; ++i) {
        image->palette[3 * i] = static_cast<uint8_t>(palette[order[i]].r);
        image->palette[3 * i + 1] = static_cast<uint8_t>(palette[order[i]].g);
        image->palette[3 * i + 2] = static_cast<uint8_t>(palette[order[i]].b);
    }
    // Nearest in the unsorted palette, so that ties go exactly as when every entry was
    // checked for use.
    std::vector<int> indexOfKey(1 << 18, -1);
    for (const Entry& e : entries) indexOfKey[Key(e.colour)] = rank[Nearest(palette, e.colour)];
    for (int i = 0; i < kWidth * kHeight; ++i) {
        image->pixels[i] = static_cast<uint8_t>(indexOfKey[Key(pixels[i])]);
    }
    return true;
}

void ToGreyLevels(const Image& image, unsigned percent, uint8_t levels[320 * 200]) {
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const uint8_t* rgb = &image.palette[3 * image.pixels[i]];
        const unsigned luminance = rgb[0] * 30u / 100 + rgb[1] * 59u / 100 + rgb[2] * 11u / 100;
        levels[i] = static_cast<uint8_t>(luminance * percent / 100);
    }
}

}  // namespace asset_gen
