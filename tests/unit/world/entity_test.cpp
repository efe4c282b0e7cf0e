/*
 * Creates collision shapes and entities with the world's functions and reads the results back from
 * the Bullet objects behind them. Two parameterised suites walk tables, one row per shape kind or
 * body kind, while the plain tests cover failed creation, inertia, the matrix convention and
 * reset. The entity tests share the fixture's dynamicsWorld and entities list. CreateEntity puts
 * the body into the world but not the entity into the list, so a test must push what it creates to
 * have it released with the world.
 */
#include <memory>

#include "unit/world/world_fixture.h"

using namespace world_test;

namespace {

// ---- CreateShape ----------------------------------------------------------------------------------

struct ShapeCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and use
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::int32_t kind;
    btVector3 size;
    int bulletType;
    btVector3 expected; // half extents (box, cylinder), (radius, height, 0) (sphere, capsule), normal (plane)
};

class CreateShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CreateShapeTest, BuildsTheShapeFromItsSize)
{
    const ShapeCase& c = GetParam();
    std::unique_ptr<btCollisionShape> shape(CreateShape(c.kind, c.size));
    ASSERT_NE(shape, nullptr);
    // Fatal on purpose of the casts below: static_cast does not check the shape's real type, so a
    // mismatch has to end the test before a getter reads through the wrong class.
    ASSERT_EQ(shape->getShapeType(), c.bulletType);
    switch (c.kind) {
    case Plane: {
        auto* plane = static_cast<btStaticPlaneShape*>(shape.get());
        EXPECT_EQ(plane->getPlaneNormal(), c.expected);
        // Bullet's plane is the set of points with dot(normal, p) = constant, so for the normal
        // (0, 1, 0) the surface lies at local y = 1, one unit above the shape's origin.
        EXPECT_FLOAT_EQ(plane->getPlaneConstant(), 1.0f);
        break;
    }
    case Box:
        // Bullet stores the half extents with the collision margin subtracted. This getter adds
        // the margin back, which makes the result comparable with the size that was passed in.
        EXPECT_EQ(static_cast<btBoxShape*>(shape.get())->getHalfExtentsWithMargin(), c.expected);
        break;
    case Sphere:
        EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(shape.get())->getRadius(), c.expected.x());
        break;
    case Cylinder:
        EXPECT_EQ(static_cast<btCylinderShape*>(shape.get())->getHalfExtentsWithMargin(), c.expected);
        EXPECT_EQ(static_cast<btCylinderShape*>(shape.get())->getUpAxis(), 1);
        break;
    case Capsule: {
        auto* capsule = static_cast<btCapsuleShape*>(shape.get());
        EXPECT_FLOAT_EQ(capsule->getRadius(), c.expected.x());
        // Bullet's half height covers the cylindrical part without the round caps. Size (0.2, 1.5,
        // 9) therefore gives a half height of 0.75 and a total height of 1.5 + 2 * 0.2 = 1.9.
        EXPECT_FLOAT_EQ(capsule->getHalfHeight() * 2, c.expected.y());
        EXPECT_EQ(capsule->getUpAxis(), 1);
        break;
    }
    }
}

// The sphere row would fail if y or z were taken for the radius: that would report 5 where 0.1 is
// expected.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CreateShapeTest,
    ::testing::Values(ShapeCase{"plane", Plane, {0, 1, 0}, STATIC_PLANE_PROXYTYPE, {0, 1, 0}},
                      ShapeCase{"box", Box, {0.3f, 2, 5}, BOX_SHAPE_PROXYTYPE, {0.3f, 2, 5}},
                      ShapeCase{"sphere_uses_x_only", Sphere, {0.1f, 5, 5}, SPHERE_SHAPE_PROXYTYPE, {0.1f, 0, 0}},
                      ShapeCase{"cylinder", Cylinder, {0.1f, 0.3f, 0.1f}, CYLINDER_SHAPE_PROXYTYPE, {0.1f, 0.3f, 0.1f}},
                      ShapeCase{"capsule", Capsule, {0.2f, 1.5f, 9}, CAPSULE_SHAPE_PROXYTYPE, {0.2f, 1.5f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateShape, KindOutsideTheTableGivesNull)
{
    // On the expected null there is nothing to delete, so the raw results need no owner.
    EXPECT_EQ(CreateShape(5, {1, 1, 1}), nullptr);
    EXPECT_EQ(CreateShape(-1, {1, 1, 1}), nullptr);
}

// ---- BodyKind settings ----------------------------------------------------------------------------

struct KindCase {
    const char* name;
    std::int32_t kind;
    float mass;
    int flags;
    int activation; // as the world leaves it: Bullet puts static bodies to sleep when adding them
    float friction;
    // Scales the effect of torque per axis: {0, 1, 0} lets a body turn about y and keeps it from
    // tipping over.
    btVector3 angularFactor;
    // Motion per step above which Bullet sweeps the body for continuous collision; 0 leaves that
    // off.
    float ccdThreshold;
};

// WorldTest already brings in the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class BodyKindTest : public WorldTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(BodyKindTest, AppliesTheKindsSettingsAndAddsTheBody)
{
    const KindCase& c = GetParam();
    // Taken before the creation so that the check is on the difference and not on what the fixture
    // has already added.
    const int bodiesBefore = dynamicsWorld->getNumCollisionObjects();
    auto* motionState = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(0, 5, 0)));
    Entity* entity = CreateEntity(c.kind, Box, c.mass, {0.5f, 0.5f, 0.5f}, motionState, dynamicsWorld);
    ASSERT_NE(entity, nullptr);
    entities.push_back(entity); // released with the world

    btRigidBody* body = entity->body;
    EXPECT_EQ(body->getCollisionFlags(), c.flags);
    EXPECT_EQ(body->getActivationState(), c.activation);
    EXPECT_FLOAT_EQ(body->getFriction(), c.friction);
    EXPECT_EQ(body->getAngularFactor(), c.angularFactor);
    EXPECT_FLOAT_EQ(body->getCcdMotionThreshold(), c.ccdThreshold);
    // The swept sphere goes with the threshold: 0.03 for the row with 0.15, and 0 wherever the
    // threshold is 0.
    EXPECT_FLOAT_EQ(body->getCcdSweptSphereRadius(), c.ccdThreshold == 0 ? 0.0f : 0.03f);
    EXPECT_FLOAT_EQ(body->getRestitution(), 0.0f);
    EXPECT_EQ(entity->world, dynamicsWorld);
    EXPECT_EQ(dynamicsWorld->getNumCollisionObjects(), bodiesBefore + 1);
    EXPECT_EQ(entity->spawnTransform.getOrigin(), btVector3(0, 5, 0));
}

// Flags are compared as a whole. Bullet marks a body of mass 0 as static, yet the Sensor and
// Kinematic rows expect their own flag alone, so these kinds must replace Bullet's flag, not add
// to it. Dynamic leaves the flags as Bullet set them, which is why the same kind gives 0 at mass
// 10 and CF_STATIC_OBJECT at mass 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BodyKindTest,
    ::testing::Values(
        KindCase{"Static", Static, 0, btCollisionObject::CF_STATIC_OBJECT, ISLAND_SLEEPING, 0.5f, {1, 1, 1}, 0},
        KindCase{
            "StaticCcd", StaticCcd, 0, btCollisionObject::CF_STATIC_OBJECT, ISLAND_SLEEPING, 0.5f, {1, 1, 1}, 0.15f},
        KindCase{"Kinematic",
                 Kinematic,
                 0,
                 btCollisionObject::CF_KINEMATIC_OBJECT,
                 DISABLE_DEACTIVATION,
                 0.5f,
                 {1, 1, 1},
                 0},
        KindCase{"Dynamic", Dynamic, 10, 0, ACTIVE_TAG, 0.5f, {1, 1, 1}, 0},
        KindCase{"DynamicWithZeroMassKeepsBulletsStaticFlag",
                 Dynamic,
                 0,
                 btCollisionObject::CF_STATIC_OBJECT,
                 ISLAND_SLEEPING,
                 0.5f,
                 {1, 1, 1},
                 0},
        KindCase{
            "Sensor", Sensor, 0, btCollisionObject::CF_NO_CONTACT_RESPONSE, DISABLE_DEACTIVATION, 0.5f, {1, 1, 1}, 0},
        KindCase{"Character",
                 Character,
                 100,
                 btCollisionObject::CF_CHARACTER_OBJECT,
                 DISABLE_DEACTIVATION,
                 0.0f,
                 {0, 1, 0},
                 0},
        KindCase{"UnknownKindActsAsDynamic", 7, 10, 0, ACTIVE_TAG, 0.5f, {1, 1, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using EntityTest = WorldTest;

TEST_F(EntityTest, InvalidShapeKindCreatesNothing)
{
    const int bodiesBefore = dynamicsWorld->getNumCollisionObjects();
    // The unique_ptr keeps ownership because both calls fail. A failing call must not delete the
    // motion state: the second call uses it again, and it is freed at the end of the test.
    auto motionState = std::make_unique<btDefaultMotionState>();
    EXPECT_EQ(CreateEntity(Dynamic, 9, 10, {1, 1, 1}, motionState.get(), dynamicsWorld), nullptr);
    EXPECT_EQ(CreateEntityWithInertia(Dynamic, -2, 10, {1, 1, 1}, motionState.get(), {0, 0, 0}, dynamicsWorld),
              nullptr);
    EXPECT_EQ(dynamicsWorld->getNumCollisionObjects(), bodiesBefore);
}

TEST_F(EntityTest, CreationDoesNotListTheEntity)
{
    const std::size_t count = entities.size();
    Entity* entity = CreateEntity(Dynamic, Box, 10, {0.3f, 0.3f, 0.3f}, new btDefaultMotionState, dynamicsWorld);
    EXPECT_EQ(entities.size(), count);
    // Hands the entity over for release, now that the size of the list has been checked.
    entities.push_back(entity);
}

TEST_F(EntityTest, InertiaIsComputedFromTheShapeOrTakenAsGiven)
{
    // A 10 kg box of half extents 0.3: m/3 (b^2 + c^2) = 0.6 about every axis.
    Entity* computed = CreateEntity(Dynamic, Box, 10, {0.3f, 0.3f, 0.3f}, new btDefaultMotionState, dynamicsWorld);
    entities.push_back(computed);
    EXPECT_NEAR(computed->localInertia.x(), 0.6, 1e-5);
    // Bullet keeps the inverse per axis, here 1 / 0.6 = 1.667.
    EXPECT_NEAR(computed->body->getInvInertiaDiagLocal().y(), 1 / 0.6, 1e-3);

    Entity* given = CreateEntityWithInertia(Dynamic, Box, 10, {0.3f, 0.3f, 0.3f}, new btDefaultMotionState, {0, 0, 0},
                                            dynamicsWorld);
    entities.push_back(given);
    EXPECT_EQ(given->localInertia, btVector3(0, 0, 0));
    // Bullet stores a zero inertia component as a zero inverse, so this body has mass 10 but
    // torque cannot turn it.
    EXPECT_EQ(given->body->getInvInertiaDiagLocal(), btVector3(0, 0, 0));

    Entity* massless = CreateEntity(Static, Box, 0, {1, 1, 1}, new btDefaultMotionState, dynamicsWorld);
    entities.push_back(massless);
    // The box formula agrees: 0 / 3 * (1 + 1) = 0 about each axis.
    EXPECT_EQ(massless->localInertia, btVector3(0, 0, 0));
}

TEST_F(EntityTest, GroundMatrixIsIdentityRotationOneMetreDown)
{
    const Matrix m = GetEntityMatrix(entities[0]);
    const Matrix expected = TranslationMatrix(0, -1, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], expected.m[r][c]) << r << "," << c;
}

TEST_F(EntityTest, SetEntityTransformRoundTripsThroughTheMatrixConvention)
{
    Entity* entity = CreateEntityWithInertia(Kinematic, Box, 0, {0.45f, 0.15f, 0.45f}, new btDefaultMotionState,
                                             {0, 0, 0}, dynamicsWorld);
    entities.push_back(entity);
    const Matrix rotation = MultiplyMatrices(RotationAboutAxis({0, 1, 0}, 0.7f), RotationAboutAxis({1, 0, 0}, 0.3f));
    // The rotation stands on the left so that the translation is applied after it and is not
    // turned itself; the origin is expected at exactly (2, 3, -4) below.
    const Matrix matrix = MultiplyMatrices(rotation, TranslationMatrix(2, 3, -4));
    SetEntityTransform(entity, matrix);

    const Matrix back = GetEntityMatrix(entity);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.m[r][c], matrix.m[r][c], 1e-6) << r << "," << c;
    // The body agrees: its local +x axis lands on the matrix's row 0.
    const btVector3 x = entity->body->getWorldTransform().getBasis() * btVector3(1, 0, 0);
    // The round trip alone would also pass if both directions transposed the rotation. Comparing
    // the body's own basis with row 0 rules that out.
    EXPECT_NEAR(x.x(), matrix.m[0][0], 1e-6);
    EXPECT_NEAR(x.y(), matrix.m[0][1], 1e-6);
    EXPECT_NEAR(x.z(), matrix.m[0][2], 1e-6);
    EXPECT_EQ(entity->body->getWorldTransform().getOrigin(), btVector3(2, 3, -4));
    // The spawn transform is not touched.
    EXPECT_EQ(entity->spawnTransform.getOrigin(), btVector3(0, 0, 0));
}

TEST_F(EntityTest, ResetPutsAMovingBodyBackAtRestAndAwake)
{
    SpawnBuiltinObject(L"cube", 0, 6, 0);
    Entity* cube = entities.back();
    RunFrames(120);
    ASSERT_LT(Origin(cube).y(), 1.0f);
    // Spin, a pending force and sleep are each something that moving the body would not undo. A
    // leftover force would push the cube in the next step, and a sleeping body would hang at the
    // spawn height.
    cube->body->setAngularVelocity({1, 2, 3});
    cube->body->applyCentralForce({100, 0, 0});
    cube->body->setActivationState(ISLAND_SLEEPING);

    ResetEntity(cube);
    EXPECT_EQ(Origin(cube), btVector3(0, 6, 0));
    EXPECT_EQ(cube->body->getWorldTransform().getOrigin(), btVector3(0, 6, 0));
    EXPECT_EQ(cube->body->getLinearVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(cube->body->getAngularVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(cube->body->getTotalForce(), btVector3(0, 0, 0));
    EXPECT_EQ(cube->body->getActivationState(), ACTIVE_TAG);

    // A frame too short for a substep still shows the reset place; then it falls again.
    StepPhysics(0.001);
    // Without a substep Bullet fills the motion state from the body's interpolation transform. A
    // reset that changed the world transform alone would show the old place here.
    EXPECT_EQ(Origin(cube), btVector3(0, 6, 0));
    RunFrames(10);
    EXPECT_LT(Origin(cube).y(), 6.0f);
}

} // namespace
