#include <bit>

#include "unit/world/world_fixture.h"

using namespace world_test;

namespace {

using PhysicsTest = WorldTest;

TEST_F(PhysicsTest, StageBuildsGroundPlayerSensorAndObjectTypes)
{
    ASSERT_NE(dynamicsWorld, nullptr);
    EXPECT_EQ(dynamicsWorld->getGravity(), btVector3(0, -10, 0));
    EXPECT_EQ(dynamicsWorld->getDebugDrawer(), debugDrawer);
    EXPECT_EQ(debugDrawer->getDebugMode(), 1);

    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0]->kind, Static);
    EXPECT_EQ(entities[0]->shapeKind, Plane);
    EXPECT_EQ(entities[0]->size, btVector3(0, 1, 0));
    EXPECT_EQ(entities[1], Player.entity);
    EXPECT_EQ(Player.entity->kind, Character);
    EXPECT_EQ(Player.entity->shapeKind, Cylinder);
    EXPECT_EQ(Player.entity->mass, 100.0f);
    EXPECT_EQ(Player.entity->size, btVector3(0.1f, 0.3f, 0.1f));
    EXPECT_EQ(Origin(Player.entity), btVector3(1, 0.3f, -1));
    EXPECT_EQ(selectedEntityIndex, 1);

    // The sensor is in the world, not in the list.
    ASSERT_NE(sensorSphere, nullptr);
    EXPECT_EQ(dynamicsWorld->getNumCollisionObjects(), 3);
    EXPECT_EQ(sensorSphere->kind, Sensor);
    EXPECT_EQ(Origin(sensorSphere), btVector3(0, -1, 0));
    EXPECT_EQ(std::find(entities.begin(), entities.end(), sensorSphere), entities.end());

    ASSERT_EQ(objectTypes.size(), 2u);
    EXPECT_EQ(objectTypes[0].id, L"test");
    EXPECT_EQ(objectTypes[1].id, L"cube");
    EXPECT_EQ(objectTypes[0].spawn, &SpawnBuiltinObject);
    EXPECT_EQ(objectTypes[1].spawn, &SpawnBuiltinObject);
}

TEST_F(PhysicsTest, SubstepIsOneOver240)
{
    EXPECT_EQ(std::bit_cast<std::uint32_t>(physicsSubstep), 0x3B888889u);
}

// A free-falling body's speed tells how much simulated time one frame's step took.
struct StepCase {
    const char* name;
    double frameTime;
    int substeps;
};

class StepTest : public WorldTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, FrameAdvancesTheWorldByWholeSubstepsUpToTen)
{
    SpawnBuiltinObject(L"cube", 10, 50, 10);
    StepPhysics(GetParam().frameTime);
    EXPECT_NEAR(entities.back()->body->getLinearVelocity().y(), -10.0 * GetParam().substeps / 240.0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Frames, StepTest,
                         ::testing::Values(StepCase{"fps60", 1.0 / 60, 4}, StepCase{"fps30", 1.0 / 30, 8},
                                           StepCase{"ms100_capped", 0.1, 10}, StepCase{"fps480_none", 1.0 / 480, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, CubeDroppedOnTheGroundSettlesOnItsHalfHeight)
{
    SpawnBuiltinObject(L"cube", 5, 3, 5);
    RunFrames(240);
    EXPECT_NEAR(Origin(entities.back()).y(), 0.3, 0.01);
    EXPECT_NEAR(Origin(entities.back()).x(), 5, 0.05);
}

TEST_F(PhysicsTest, ContactMapsFileManifoldsUnderTheFirstBodyAndPointsUnderBoth)
{
    // A cube resting on the player's head: the player was added before it, so it is body 0.
    SpawnBuiltinObject(L"cube", 1, 0.89f, -1);
    Entity* cube = entities.back();
    SpawnBuiltinObject(L"cube", 10, 5, 10); // falls through the air
    Entity* lonely = entities.back();
    StepPhysics(kFrame);

    const btRigidBody* player = Player.entity->body;
    ASSERT_TRUE(manifoldsByObject.contains(player));
    bool groundFound = false, cubeFound = false;
    for (const btPersistentManifold* m : manifoldsByObject[player]) {
        EXPECT_EQ(m->getBody0(), player);
        groundFound |= m->getBody1() == entities[0]->body;
        cubeFound |= m->getBody1() == cube->body;
    }
    EXPECT_TRUE(groundFound);
    EXPECT_TRUE(cubeFound);
    // Filed under the first body only...
    EXPECT_FALSE(manifoldsByObject.contains(entities[0]->body));
    // A convex body is always first against the plane; nothing files the player under the cube.
    for (const btPersistentManifold* m : manifoldsByObject[cube->body]) {
        EXPECT_EQ(m->getBody0(), cube->body);
        EXPECT_EQ(m->getBody1(), entities[0]->body);
    }
    // ...while the points are under both.
    ASSERT_TRUE(contactPointsByObject.contains(cube->body));
    EXPECT_FALSE(contactPointsByObject[cube->body].empty());
    for (btManifoldPoint* p : contactPointsByObject[cube->body]) {
        const auto& playerPoints = contactPointsByObject[player];
        EXPECT_NE(std::find(playerPoints.begin(), playerPoints.end(), p), playerPoints.end());
    }
    // The plane's bounds reach everything, so the falling cube has a manifold with it, but no point.
    for (const btPersistentManifold* m : manifoldsByObject[lonely->body]) EXPECT_EQ(m->getNumContacts(), 0);
    EXPECT_TRUE(contactPointsByObject[lonely->body].empty());
}

TEST_F(PhysicsTest, ContactMapsChangeOnlyInsideASubstep)
{
    StepPhysics(kFrame);
    ASSERT_FALSE(manifoldsByObject.empty());
    const auto before = manifoldsByObject;
    // Lift the player clear of the ground: a frame too short for a substep keeps the old contacts.
    Player.entity->body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(1, 5, -1)));
    StepPhysics(0.001);
    EXPECT_EQ(manifoldsByObject, before);
    StepPhysics(kFrame);
    const auto found = manifoldsByObject.find(Player.entity->body);
    const bool noContact =
        found == manifoldsByObject.end() ||
        std::all_of(found->second.begin(), found->second.end(), [](auto* m) { return m->getNumContacts() == 0; });
    EXPECT_TRUE(noContact);
}

} // namespace
