// The player walks, sprints and jumps relative to the camera heading; the camera orbits the selected
// entity and pulls in in front of geometry.
#include "world/player_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "graphics/buffers.h"
#include "graphics/transforms.h"
#include "input/devices.h"
#include "world/entity.h"
#include "world/physics.h"
#include "world/player.h"

float orbitYaw = std::numbers::pi_v<float> / 2;
float orbitPitch = std::numbers::pi_v<float> / 2;
float zoom = 1.0f;
float fovScale = 1.0f;

namespace {

constexpr float kMaxPitch = 3.041592652f;
constexpr float kMinPitch = 0.1f;

// Pressed, Held and Released all count as down: a key released this frame still acts in it.
bool IsDown(const InputButton& button)
{
    return button.state > Up;
}

btVector3 ToBt(Float3 v)
{
    return btVector3(v.x, v.y, v.z);
}
Float3 ToFloat3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

// Zero stays zero.
btVector3 Normalized(const btVector3& v)
{
    const btScalar length = v.length();
    return length == 0 ? btVector3(0, 0, 0) : v / length;
}

bool IsFinite(const btVector3& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The velocity and the spin about y that carry a point p standing on ground through the ground's
// motion over a coming step of the given length, so that the point moves with the ground as a point
// of it would: on a circle where the ground turns, not along the tangent (held for a whole step, the
// tangent spirals outward).
void Carry(const btRigidBody& ground, const btVector3& p, double step, btVector3& velocity, btScalar& spin)
{
    const btScalar t = static_cast<btScalar>(step);
    if (t > 0 && ground.isKinematicObject()) {
        // Moved by its transform: the coming step takes it from where the last step had it to where it
        // is now. Its velocities are Bullet's estimate from the step before, which lags and, when
        // steps differ in length, is off by their ratio.
        const btTransform& from = ground.getInterpolationWorldTransform();
        const btTransform& to = ground.getWorldTransform();
        velocity = (to * from.invXform(p) - p) / t;
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(from, to, t, linear, angular);
        spin = angular.y();
        return;
    }
    spin = ground.getAngularVelocity().y();
    const btVector3 r = p - ground.getWorldTransform().getOrigin();
    velocity = ground.getLinearVelocity() + btVector3(0, spin, 0).cross(r);
    if (t > 0 && spin != 0) {
        const btVector3 turned = quatRotate(btQuaternion(btVector3(0, 1, 0), spin * t), r);
        velocity = ground.getLinearVelocity() + (turned - r) / t;
    }
}

// The closest hit but the camera's own target: the ray starts inside it.
struct RayPastTarget : btCollisionWorld::ClosestRayResultCallback {
    RayPastTarget(const btVector3& from, const btVector3& to, const btCollisionObject* target)
        : ClosestRayResultCallback(from, to), target(target)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return proxy->m_clientObject != target && ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* target;
};

btVector3 EntityOrigin(const Entity* entity)
{
    const Matrix m = GetEntityMatrix(entity);
    return btVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

} // namespace

void UpdatePlayer()
{
    const double heading = Camera.heading;
    const float c = static_cast<float>(std::cos(heading));
    const float s = static_cast<float>(std::sin(heading));
    const btVector3 forward(c, 0, s);
    const btVector3 right(s, 0, -c);
    const GamepadDevice& pad = gamepads[0];

    float speed = Player.walkSpeed * 4.0f;
    if (IsDown(keyboard.kSprint) || IsDown(pad.buttonB)) speed = Player.walkSpeed * 8.0f;

    btVector3 direction(0, 0, 0);
    if (Player.moveEnabled) {
        if (IsDown(keyboard.kForward)) direction += forward;
        if (IsDown(keyboard.kBackward)) direction -= forward;
        if (IsDown(keyboard.kLeft)) direction -= right;
        if (IsDown(keyboard.kRight)) direction += right;
    }
    // The stick moves the player even while the console holds the keyboard.
    direction += pad.leftY.delta * forward + pad.leftX.delta * right;
    const btScalar length = direction.length();
    if (length > 1) direction /= length;

    CheckGround();
    MovePlayer(ToFloat3(direction), speed);

    if (Player.moveEnabled && (IsDown(keyboard.kJump) || IsDown(pad.buttonA)) && !Player.airborne) {
        btRigidBody* body = Player.entity->body;
        const btVector3 v = body->getLinearVelocity();
        body->setLinearVelocity(btVector3(0.3f * v.x(), Player.jumpSpeed, 0.3f * v.z()));
        Player.jumping = true;
    }
}

void CheckGround()
{
    Player.groundVelocity = {0, 0, 0};
    Player.groundSpin = {0, 0, 0};
    btRigidBody* body = Player.entity->body;

    // Past its highest point a jump is over, whatever the contacts say: landing on a sinking platform
    // must count as landing.
    if (Player.jumping && body->getLinearVelocity().y() <= 0) Player.jumping = false;

    const btPersistentManifold* support = nullptr;
    const btPersistentManifold* keptSupport = nullptr;
    const auto found = manifoldsByObject.find(body);
    if (found != manifoldsByObject.end()) {
        for (const btPersistentManifold* manifold : found->second) {
            for (int j = 0; j < manifold->getNumContacts() && support == nullptr; ++j) {
                // The normal points from the other body toward the player.
                const btVector3& n = manifold->getContactPoint(j).m_normalWorldOnB;
                const double cosine = std::clamp(static_cast<double>(n.y() / n.length()), -1.0, 1.0);
                if (std::acos(cosine) <= std::numbers::pi / 5) support = manifold;
            }
            if (support != nullptr) break;
            if (manifold->getBody1() == Player.support && manifold->getBody1()->isKinematicObject())
                keptSupport = manifold;
        }
    }
    // Bullet moves a platform to its new place at the start of a step and carries what stands on it at
    // the platform's speed through the whole step, so on a fast rising platform the player ends each
    // step a little above it, past where Bullet keeps contact points. Still close to the platform it
    // stood on (the pair is still listed), it stands on it.
    if (support == nullptr && !Player.jumping) support = keptSupport;
    // A jump is under way while the player rises faster than the ground it left; at high frame rates
    // frames pass without a substep, and the contacts then still hold the ground.
    if (support != nullptr && Player.jumping) {
        const btRigidBody* ground = btRigidBody::upcast(support->getBody1());
        const btScalar groundRise = ground != nullptr ? ground->getLinearVelocity().y() : 0;
        if (body->getLinearVelocity().y() > groundRise) support = nullptr;
    }
    if (support != nullptr) Player.jumping = false;
    Player.airborne = support == nullptr;
    Player.support = support != nullptr ? support->getBody1() : nullptr;

    if (support != nullptr) {
        if (const btRigidBody* ground = btRigidBody::upcast(support->getBody1())) {
            // From where the body is, not its motion state, which Bullet draws up to a substep behind.
            btVector3 velocity;
            btScalar spin;
            Carry(*ground, body->getWorldTransform().getOrigin(), NextStepTime(FrameClock.frameTime), velocity, spin);
            // The vertical speed too: on a sinking support the player would fall off it every frame.
            Player.groundSpin = {0, spin, 0};
            Player.groundVelocity = ToFloat3(velocity);
        }
    }
    body->setAngularVelocity(btVector3(0, 0, 0));
}

void MovePlayer(Float3 direction, float speed)
{
    btRigidBody* body = Player.entity->body;
    const btVector3 d = ToBt(direction);

    btVector3 turn(0, 0, 0);
    if (!(d * speed).isZero()) {
        const btVector3 f = quatRotate(body->getOrientation(), btVector3(0, 0, 1));
        const double cosine =
            std::clamp(static_cast<double>(d.dot(f) / std::sqrt(d.length2() * f.length2())), -1.0, 1.0);
        double angle = std::acos(cosine);
        if (f.z() * d.x() - f.x() * d.z() < 0) angle = -angle;
        turn.setY(static_cast<btScalar>(angle));
    }

    btScalar gain;
    if (!Player.airborne) {
        // Standing moves with the ground, vertically too, and cancels any speed of the player's own.
        body->setLinearVelocity(speed * d + ToBt(Player.groundVelocity));
        gain = 10;
    } else {
        body->applyCentralForce(500 * d);
        gain = 3;
    }
    body->setAngularVelocity(gain * turn + ToBt(Player.groundSpin));
}

void UpdateCamera(double frameTime)
{
    const float mouseScale = Settings.mSensibility * 0.005f;
    const float padScale = static_cast<float>(Settings.xSensibility * 6.0 * frameTime);
    const float signMouseX = Settings.InvertMouseXAxis ? -1.0f : 1.0f;
    const float signMouseY = Settings.InvertMouseYAxis ? -1.0f : 1.0f;
    const float signPadX = Settings.InvertControllerXAxis ? -1.0f : 1.0f;
    const float signPadY = Settings.InvertControllerYAxis ? -1.0f : 1.0f;
    const GamepadDevice& pad = gamepads[0];

    if (Camera.lookEnabled) {
        if (mouse.right.state == Up && pad.leftTriggerButton.state < Pressed) {
            orbitYaw -= pad.rightX.delta * padScale * signPadX + mouse.x.delta * mouseScale * signMouseX;
            orbitPitch += mouse.y.delta * mouseScale * signMouseY - pad.rightY.delta * padScale * signPadY;
        }
        if (IsDown(mouse.right) || IsDown(pad.leftTriggerButton)) {
            zoom += mouse.y.delta * 0.0015f;
            zoom -= pad.rightY.delta * 0.0015f;
        }
        fovScale -= mouse.wheel.delta * 0.0015f;
    }

    if (zoom < 0.2f) zoom = 0.2f;
    if (fovScale < 0.1f) fovScale = 0.1f;
    if (fovScale > 3.9f) fovScale = 3.9f;
    if (orbitPitch >= kMaxPitch)
        orbitPitch = kMaxPitch;
    else if (orbitPitch <= kMinPitch)
        orbitPitch = kMinPitch;

    if (!entities.empty()) {
        const std::uint32_t index =
            static_cast<std::uint32_t>(selectedEntityIndex) % static_cast<std::uint32_t>(entities.size());
        const btVector3 head = EntityOrigin(entities[index]) + btVector3(0, 0.26f, 0);
        // A body thrown out of the world must not poison the camera: keep the last goals.
        if (IsFinite(head)) {
            const btVector3 u(std::cos(orbitYaw) * std::sin(orbitPitch), std::cos(orbitPitch),
                              std::sin(orbitYaw) * std::sin(orbitPitch));
            const float radius = zoom * zoom + 1.0f;
            Camera.focusGoal = ToFloat3(head + radius * u);
            Camera.eyeGoal = ToFloat3(head - zoom * radius * u);
        }
    }

    if (Settings.CameraWobble) {
        Camera.focusSmoothing = 0.99999999;
        Camera.eyeSmoothing = 0.9999999;
    } else {
        Camera.focusSmoothing = 1.0;
        Camera.eyeSmoothing = 1.0;
    }

    if (mouse.middle.state == Held || pad.rightStick.state == Held) {
        zoom = 1.0f;
        fovScale = 1.0f;
        const btVector3 centre = EntityOrigin(Player.entity);
        if (IsFinite(centre)) Camera.focusGoal = ToFloat3(centre);
        Camera.focusSmoothing = 0.99999;
    }

    SmoothCamera(frameTime);

    // The ray starts at the head, on the target's axis, and passes through the target's own body: a
    // start further out could lie inside an obstacle the target touches, which the ray would not see.
    const btVector3 eye = ToBt(Camera.eye);
    btVector3 viewEye = eye;
    if (!entities.empty()) {
        const std::uint32_t index =
            static_cast<std::uint32_t>(selectedEntityIndex) % static_cast<std::uint32_t>(entities.size());
        const btVector3 head = EntityOrigin(entities[index]) + btVector3(0, 0.26f, 0);
        const btVector3 n = Normalized(eye - head);
        if (IsFinite(head) && IsFinite(eye)) {
            RayPastTarget hit(head, eye, entities[index]->body);
            dynamicsWorld->rayTest(head, eye, hit);
            if (hit.hasHit()) viewEye = hit.m_hitPointWorld - 0.1f * n;
        }
    }

    const Float3 viewEyeF = ToFloat3(viewEye);
    const Float3 look{Camera.focus.x - viewEyeF.x, Camera.focus.y - viewEyeF.y, Camera.focus.z - viewEyeF.z};
    sceneView = LookToMatrix(viewEyeF, look, {0, 1, 0});
    sceneProjection =
        PerspectiveMatrix(fovScale * std::numbers::pi_v<float> / 4, Settings.aspectRatio, 0.001f, 10000.0f);
}

void SmoothCamera(double frameTime)
{
    Camera.eye = ApproachGoal(Camera.eye, Camera.eyeGoal, Camera.eyeSmoothing, frameTime);
    Camera.focus = ApproachGoal(Camera.focus, Camera.focusGoal, Camera.focusSmoothing, frameTime);
    const btVector3 d = Normalized(ToBt(Camera.focus) - ToBt(Camera.eye));
    Camera.heading = std::atan2(d.z(), d.x());
}

Float3 ApproachGoal(Float3 point, Float3 goal, double factor, double frameTime)
{
    const float alpha = static_cast<float>(1.0 - std::pow(1.0 - factor, frameTime / factor));
    return {point.x + (goal.x - point.x) * alpha, point.y + (goal.y - point.y) * alpha,
            point.z + (goal.z - point.z) * alpha};
}
