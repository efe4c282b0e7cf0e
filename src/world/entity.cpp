// Building, moving and resetting entities.
#include "world/entity.h"

// Turns an entity's size vector into a Bullet shape, reading it differently for each kind. The
// caller owns the result. An unknown kind gives null, which NewEntity and both create functions
// pass on as a null entity.
btCollisionShape* CreateShape(std::int32_t shapeKind, const btVector3& size)
{
    switch (shapeKind) {
    case Plane:
        // Here size is the plane's normal, and 1.0 its distance from the origin along it: size (0,
        // 1, 0) puts the surface at local y = 1.
        return new btStaticPlaneShape(size, 1.0f);
    case Box:
        // Bullet takes half extents: size (1, 2, 3) makes a box of 2 by 4 by 6.
        return new btBoxShape(size);
    case Sphere:
        return new btSphereShape(size.x());
    case Cylinder:
        return new btCylinderShape(size);
    case Capsule:
        // Radius, then the distance between the two cap centres: size (0.5, 1) stands 1 + 2 * 0.5
        // = 2 high.
        return new btCapsuleShape(size.x(), size.y());
    default:
        return nullptr;
    }
}

namespace {

Entity* NewEntity(std::int32_t kind, std::int32_t shapeKind, float mass, const btVector3& size,
                  btDefaultMotionState* motionState, btDiscreteDynamicsWorld* world)
{
    // The shape comes first so that an unknown kind returns before an entity is allocated. The
    // body stays null until BuildBody.
    btCollisionShape* shape = CreateShape(shapeKind, size);
    if (shape == nullptr) return nullptr;
    auto* entity = new Entity;
    entity->world = world;
    entity->motionState = motionState;
    entity->kind = kind;
    entity->shapeKind = shapeKind;
    entity->mass = mass;
    entity->size = size;
    entity->shape = shape;
    return entity;
}

} // namespace

Entity* CreateEntity(std::int32_t kind, std::int32_t shapeKind, float mass, const btVector3& size,
                     btDefaultMotionState* motionState, btDiscreteDynamicsWorld* world)
{
    Entity* entity = NewEntity(kind, shapeKind, mass, size, motionState, world);
    if (entity == nullptr) return nullptr;
    entity->localInertia = btVector3(0, 0, 0);
    // Zero mass means an immovable body to Bullet, so its inertia stays zero.
    if (mass != 0.0f) entity->shape->calculateLocalInertia(mass, entity->localInertia);
    BuildBody(entity);
    return entity;
}

Entity* CreateEntityWithInertia(std::int32_t kind, std::int32_t shapeKind, float mass, const btVector3& size,
                                btDefaultMotionState* motionState, const btVector3& localInertia,
                                btDiscreteDynamicsWorld* world)
{
    Entity* entity = NewEntity(kind, shapeKind, mass, size, motionState, world);
    if (entity == nullptr) return nullptr;
    entity->localInertia = localInertia;
    BuildBody(entity);
    return entity;
}

// Needs shape, motion state, mass and inertia already set; the motion state must not be null, as
// it is read below.
void BuildBody(Entity* entity)
{
    btRigidBody::btRigidBodyConstructionInfo info(entity->mass, entity->motionState, entity->shape,
                                                  entity->localInertia);
    entity->body = new btRigidBody(info);
    btRigidBody* body = entity->body;

    // The flags word is replaced as a whole, dropping what Bullet set for a zero mass.
    switch (entity->kind) {
    case Static:
        body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        break;
    case StaticCcd:
        body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        body->setCcdMotionThreshold(0.15f);
        body->setCcdSweptSphereRadius(0.03f);
        break;
    case Kinematic:
        body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet lets resting bodies fall asleep and stops reading a sleeping kinematic body's
        // motion state, so this one is kept awake.
        body->setActivationState(DISABLE_DEACTIVATION);
        break;
    case Sensor:
        // Contacts are still detected but push nothing.
        body->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        body->setActivationState(DISABLE_DEACTIVATION);
        break;
    case Character:
        body->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        body->setFriction(0.0f);
        body->setActivationState(DISABLE_DEACTIVATION);
        // Turning is limited to the vertical axis, so collisions cannot tip the body over.
        body->setAngularFactor(btVector3(0, 1, 0));
        break;
    default: // Dynamic and anything else keep Bullet's flags.
        break;
    }

    entity->motionState->getWorldTransform(entity->spawnTransform);
    // Added only after the flags are set, because Bullet picks the collision filter group from
    // them. Without a world the body exists but is not simulated.
    if (entity->world != nullptr) entity->world->addRigidBody(body);
}

void ResetEntity(Entity* entity)
{
    btRigidBody* body = entity->body;
    body->clearForces();
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setWorldTransform(entity->spawnTransform);
    if (!body->isKinematicObject()) {
        // Otherwise a frame too short for a substep writes the pre-reset place back into the motion
        // state. (A kinematic body's velocity is derived from this transform: leave it.)
        body->setInterpolationWorldTransform(entity->spawnTransform);
        body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    }
    // Bullet takes a kinematic body's place from its motion state on each step, so the body's
    // transform alone would not last.
    entity->motionState->setWorldTransform(entity->spawnTransform);
    body->activate();
}

void ResetAllEntities()
{
    for (std::size_t i = 0; i < entities.size(); ++i) ResetEntity(entities[i]);
}

// Moves the body without touching its velocities or spawn transform. The matrix is transposed for
// Bullet's column vectors: if row 0 is (0, 1, 0), the basis gets that as column 0, and both turn x
// into y.
void SetEntityTransform(Entity* entity, const Matrix& matrix)
{
    // Basis row r is column r of the matrix's rotation part.
    const btMatrix3x3 basis(matrix.m[0][0], matrix.m[1][0], matrix.m[2][0], matrix.m[0][1], matrix.m[1][1],
                            matrix.m[2][1], matrix.m[0][2], matrix.m[1][2], matrix.m[2][2]);
    const btTransform transform(basis, btVector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]));
    entity->body->setWorldTransform(transform);
    entity->motionState->setWorldTransform(transform);
    // The world refreshes only awake bodies' bounds each step.
    if (entity->world != nullptr && !entity->body->isActive()) entity->world->updateSingleAabb(entity->body);
}
