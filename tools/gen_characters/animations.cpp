// The characters' animation curves, one ".anim" file per animation type.
//
// Angles are in degrees in the files (angular outputs; the game reads them as
// radians). The racer-driven types are authored over frames 0..24, which the
// game samples at t = the type's value in [0, 1]; "racing" holds the racing
// pose (head up, flippers out a little, feet trailing) for as long as the
// racer races, the others add to it. intro, end_win and end_lose run on the
// animation clock from the standing pose.
#include "characters.h"

#include "common/raster.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zv_tools {
namespace {

struct Key {
    float frame;
    float value;
};

struct Channel {
    std::string joint;
    std::string attr;  // rotateX/Y/Z or translateX/Y/Z
    std::vector<Key> keys;
    const char* tangent = "spline";
};

struct Curves {
    std::string type;
    std::vector<Channel> channels;
    const char* post = "constant";
};

// A left/right pair: the left side's keys as given, the right side's mirrored for Y and Z rotations.
void both(std::vector<Channel>& out, const std::string& limb, const std::string& attr, const std::vector<Key>& keys)
{
    out.push_back({limb + "_l", attr, keys});
    std::vector<Key> mirrored = keys;
    if (attr != "rotateX")
        for (Key& k : mirrored) k.value = -k.value;
    out.push_back({limb + "_r", attr, mirrored});
}

std::string num(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", double(v));
    return buf;
}

bool write_anim(const std::string& path, const Curves& c)
{
    float end = 0;
    for (const Channel& ch : c.channels)
        for (const Key& k : ch.keys) end = k.frame > end ? k.frame : end;
    std::ofstream out(path, std::ios::binary);
    out << "animVersion 1.1;\nmayaVersion 4.0;\ntimeUnit film;\nlinearUnit m;\nangularUnit deg;\n"
        << "startTime 0;\nendTime " << num(end) << ";\n";
    int index = 0;
    for (const Channel& ch : c.channels) {
        const bool angular = ch.attr.rfind("rotate", 0) == 0;
        const std::string group = angular ? "rotate" : "translate";
        out << "anim " << group << "." << ch.attr << " " << ch.attr << " " << ch.joint << " 0 0 " << index++ << ";\n"
            << "animData {\n  input time;\n  output " << (angular ? "angular" : "linear") << ";\n  weighted 0;\n"
            << "  preInfinity constant;\n  postInfinity " << c.post << ";\n  keys {\n";
        for (const Key& k : ch.keys)
            out << "    " << num(k.frame) << " " << num(k.value) << " " << ch.tangent << " " << ch.tangent << " 1 1 0;\n";
        out << "  }\n}\n";
    }
    out.close();
    if (!out) std::fprintf(stderr, "failed writing %s\n", path.c_str());
    return bool(out);
}

// The racer-driven types: value v in [0, 1] is frame 24 v.
std::vector<Curves> driven()
{
    std::vector<Curves> all;
    {
        Curves c{"racing", {}};
        c.channels.push_back({"head", "rotateX", {{0, -65}, {24, -65}}});
        both(c.channels, "flipper", "rotateZ", {{0, 15}, {24, 15}});
        both(c.channels, "foot", "rotateX", {{0, 95}, {24, 95}});
        all.push_back(c);
    }
    for (int side = 0; side < 2; ++side) {
        // Left is +x: leaning left lowers that side into the snow.
        const float s = side == 0 ? 1.0f : -1.0f;
        Curves c{side == 0 ? "left_turn" : "right_turn", {}};
        c.channels.push_back({"body", "rotateY", {{0, 0}, {24, -22 * s}}});
        c.channels.push_back({"head", "rotateZ", {{0, 0}, {24, -30 * s}}});
        const std::string inner = side == 0 ? "_l" : "_r", outer = side == 0 ? "_r" : "_l";
        c.channels.push_back({"flipper" + inner, "rotateZ", {{0, 0}, {24, 65 * s}}});
        c.channels.push_back({"flipper" + inner, "rotateX", {{0, 0}, {24, 30}}});
        c.channels.push_back({"flipper" + outer, "rotateZ", {{0, 0}, {24, 20 * s}}});
        c.channels.push_back({"foot" + inner, "rotateX", {{0, 0}, {24, -35}}});
        c.channels.push_back({"foot" + outer, "rotateY", {{0, 0}, {24, 25 * s}}});
        all.push_back(c);
    }
    {
        // One stroke: reach forward and up, dig in, pull back along the body.
        Curves c{"paddle", {}};
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {8, 125}, {12, 110}, {21, 15}, {24, 0}});
        both(c.channels, "flipper", "rotateX", {{0, 0}, {8, -25}, {12, 35}, {21, 25}, {24, 0}});
        c.channels.push_back({"head", "rotateX", {{0, 0}, {8, -12}, {16, 8}, {24, 0}}});
        both(c.channels, "foot", "rotateX", {{0, 0}, {8, -20}, {16, 15}, {24, 0}});
        all.push_back(c);
    }
    {
        Curves c{"flap_trans", {}};
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {24, 85}});
        both(c.channels, "foot", "rotateX", {{0, 0}, {24, -25}});
        c.channels.push_back({"head", "rotateX", {{0, 0}, {24, -10}}});
        all.push_back(c);
    }
    {
        // Flippers spread (as at the end of flap_trans) beating up and down.
        Curves c{"flap", {}};
        both(c.channels, "flipper", "rotateZ", {{0, 85}, {6, 130}, {12, 85}, {18, 40}, {24, 85}});
        both(c.channels, "flipper", "rotateX", {{0, 0}, {6, -20}, {18, 20}, {24, 0}});
        both(c.channels, "foot", "rotateX", {{0, -25}, {24, -25}});
        c.channels.push_back({"head", "rotateX", {{0, -10}, {24, -10}}});
        all.push_back(c);
    }
    {
        Curves c{"brake", {}};
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {24, 80}});
        both(c.channels, "flipper", "rotateX", {{0, 0}, {24, 45}});
        both(c.channels, "foot", "rotateX", {{0, 0}, {24, -55}});
        c.channels.push_back({"head", "rotateX", {{0, 0}, {24, -25}}});
        all.push_back(c);
    }
    {
        // Tucked at speed: flippers pressed to the body, head down.
        Curves c{"velocity", {}};
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {24, -14}});
        c.channels.push_back({"head", "rotateX", {{0, 0}, {24, 18}}});
        both(c.channels, "foot", "rotateY", {{0, 0}, {24, -8}});
        all.push_back(c);
    }
    {
        Curves c{"jump", {}};
        c.channels.push_back({"body", "rotateX", {{0, 0}, {7, -25}, {17, 10}, {24, 0}}});
        c.channels.push_back({"head", "rotateX", {{0, 0}, {7, -25}, {24, 0}}});
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {6, 115}, {15, 60}, {24, 0}});
        both(c.channels, "foot", "rotateX", {{0, 0}, {5, -45}, {15, 15}, {24, 0}});
        all.push_back(c);
    }
    {
        // Tumbling head over heels, limbs flailing.
        Curves c{"crashing", {}};
        c.channels.push_back({"body", "rotateX", {{0, 0}, {12, 200}, {24, 360}}});
        c.channels.push_back({"body", "rotateY", {{0, 0}, {10, 40}, {20, -20}, {24, 0}}});
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {7, 150}, {14, 40}, {20, 120}, {24, 0}});
        both(c.channels, "foot", "rotateX", {{0, 0}, {8, -60}, {16, 30}, {24, 0}});
        c.channels.push_back({"head", "rotateY", {{0, 0}, {8, 30}, {16, -30}, {24, 0}}});
        all.push_back(c);
    }
    // Tricks: the whole body turns once; the limbs open up halfway.
    const struct {
        const char* type;
        const char* attr;
        float turn;
    } tricks[] = {{"trick_left", "rotateY", -360}, {"trick_right", "rotateY", 360},
                  {"trick_front", "rotateX", 360}, {"trick_back", "rotateX", -360}};
    for (const auto& t : tricks) {
        Curves c{t.type, {}};
        Channel turn{"body", t.attr, {{0, 0}, {24, t.turn}}};
        turn.tangent = "linear";
        c.channels.push_back(turn);
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {6, 70}, {18, 70}, {24, 0}});
        all.push_back(c);
    }
    return all;
}

// The whole actions, on the clock from the standing pose.
std::vector<Curves> clocked()
{
    std::vector<Curves> all;
    {
        // Three seconds at the start: a sway, a look round and a wave.
        Curves c{"intro", {}};
        c.channels.push_back({"body", "rotateZ", {{0, 0}, {18, 6}, {36, -6}, {54, 6}, {72, 0}}});
        c.channels.push_back({"head", "rotateY", {{0, 0}, {20, 25}, {48, -15}, {72, 0}}});
        c.channels.push_back({"head", "rotateX", {{0, 0}, {30, -12}, {60, 0}}});
        c.channels.push_back(
            {"flipper_r", "rotateZ", {{0, 0}, {12, -140}, {20, -105}, {28, -140}, {36, -105}, {44, -140}, {60, 0}}});
        all.push_back(c);
    }
    {
        // Hopping for joy, flippers beating, for as long as it shows.
        Curves c{"end_win", {}, "cycle"};
        c.channels.push_back({"body", "translateY", {{0, 0}, {6, 0.16f}, {12, 0}}});
        both(c.channels, "flipper", "rotateZ", {{0, 110}, {3, 150}, {6, 110}, {9, 150}, {12, 110}});
        c.channels.push_back({"head", "rotateX", {{0, -20}, {12, -20}}});
        all.push_back(c);
    }
    {
        // Head down, a slow shake, flippers hanging.
        Curves c{"end_lose", {}};
        c.channels.push_back({"head", "rotateX", {{0, 0}, {24, 35}, {72, 35}}});
        c.channels.push_back({"head", "rotateY", {{0, 0}, {30, 15}, {40, -15}, {50, 10}, {60, 0}}});
        c.channels.push_back({"body", "rotateX", {{0, 0}, {24, 12}}});
        both(c.channels, "flipper", "rotateZ", {{0, 0}, {24, -8}});
        all.push_back(c);
    }
    return all;
}

}  // namespace

bool write_character_animations(const std::string& dir)
{
    const std::string ad = dir + "/anim/characters";
    if (!make_dirs(ad)) return false;
    bool ok = true;
    for (const Curves& c : driven()) ok = ok && write_anim(ad + "/" + c.type + ".anim", c);
    for (const Curves& c : clocked()) ok = ok && write_anim(ad + "/" + c.type + ".anim", c);
    return ok;
}

}  // namespace zv_tools
