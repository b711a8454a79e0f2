#pragma once
// The roots of the layer: objects, ownership, events and properties.

#include <functional>
#include <utility>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// A component owns the components created with it as their owner and destroys them with itself;
// destroying an owned component on its own takes it out of its owner's list.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }

 protected:
  // Destroys every owned component, newest first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// An event handler; Sender is the object the event happened to.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A value read and written through its owner's accessors, so that code reads
// `Label1->Caption = "text"` and `Grid->RowCount = Grid->RowCount + 1`.
template <class Owner, class T, auto Get, auto Set>
class TProperty {
 public:
  explicit TProperty(Owner* owner) : owner_(owner) {}
  TProperty(const TProperty&) = delete;
  TProperty& operator=(const TProperty& other) { return *this = static_cast<T>(other); }
  TProperty& operator=(T value) {
    (owner_->*Set)(std::move(value));
    return *this;
  }
  operator T() const { return (owner_->*Get)(); }

 private:
  Owner* owner_;
};
