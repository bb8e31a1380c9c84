// The player's boat for the trips of the map screens: a hull-less boat that
// fits anywhere on the current lake while its water is deep (it cannot run
// aground and hits nothing), put back at its home spot after each trip so
// that every trip starts from there, with the moves taken down.
#pragma once

#include <vector>

#include "core/mathlib.h"
#include "fishing/boat.h"
#include "world/lake.h"

namespace tripboat {

// Where a trip left the boat.
struct Move {
    f32 x, y, heading;
};

class TripBoat {
public:
    // Joins the lake (whose bounds it opens wide) at home, heading there.
    TripBoat(world::Lake* lake, Point3F homeSpot, f32 homeHeading = 0.0f)
        : home(homeSpot), heading(homeHeading) {
        lake->bounds[0] = lake->bounds[1] = -1.0e6f;
        lake->bounds[2] = lake->bounds[3] = 1.0e6f;
        boat.water = &water;
        deep = true;
        GoHome();
        fishing::gBoat = &boat;
    }
    ~TripBoat() { fishing::gBoat = nullptr; }

    // The answer of a trip (for EXPECT_TRUE(trips.After(TravelFrom...)))
    // after its move, if it made one, is taken down and the boat is home again.
    bool After(bool answer) {
        if (boat.position.x != home.x || boat.position.y != home.y || boat.rotation.z != heading)
            moves.push_back({boat.position.x, boat.position.y, boat.rotation.z});
        GoHome();
        return answer;
    }

    // Shallow water everywhere: the boat fits nowhere.
    static void SetShallow() { deep = false; }

    fishing::Boat boat;
    std::vector<Move> moves;

private:
    void GoHome() {
        boat.SetPosition(&home);
        boat.rotation.z = heading;
    }
    // Deep water everywhere, or shallow after SetShallow.
    class Water : public fishing::BoatWater {
    public:
        f32 DepthAt(f32, f32) const override { return deep ? 10.0f : 0.0f; }
    };
    Point3F home;
    f32 heading;
    static inline bool deep = true;
    const Water water;
};

}  // namespace tripboat
