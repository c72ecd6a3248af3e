/*
 * Keeps doubly linked lists whose links live inside the elements, so linking and unlinking
 * allocate nothing. The insertions check their arguments, take the lock, call Detach and then
 * LinkBetween, which together keep head_, tail_, both neighbour links and list_ in step.
 * Destruction runs the other way: deleting an element calls back into Remove of its list. That
 * works inside DeleteAll because Poco::Mutex is recursive.
 */
#include "v/v_LinkList.h"

#include "v/v_Log.h"

namespace v {

ListElementBase::~ListElementBase() {
  // Inside a destructor the virtual call reaches this class's Unlink, so an override's extra work
  // does not run here.
  Unlink();
}

void ListElementBase::Unlink() {
  if (LinkList *list = list_) {
    list->Remove(this);
  }
}

std::uint32_t ListElementBase::CountFollowing() const {
  std::uint32_t count = 0;
  for (const ListElementBase *e = next_; e; e = e->next_) {
    ++count;
  }
  return count;
}

LinkList::~LinkList() {
  DeleteAll();
}

// The caller holds this list's lock. A missing neighbour means the element was at that end, so the
// owner's head_ or tail_ moves instead; for a sole element both become null.
void LinkList::Detach(ListElementBase *element) {
  LinkList *owner = element->list_;
  if (!owner) {
    return;
  }
  // The element may belong to another list; that list's lock is not taken
  // here, as elements move between lists only on the thread that owns both.
  if (element->previous_) {
    element->previous_->next_ = element->next_;
  } else {
    owner->head_ = element->next_;
  }
  if (element->next_) {
    element->next_->previous_ = element->previous_;
  } else {
    owner->tail_ = element->previous_;
  }
  element->previous_ = nullptr;
  element->next_ = nullptr;
  element->list_ = nullptr;
}

// Expects a detached element and two positions that are neighbours. Null stands for the end on
// that side, so two nulls make the element the sole one.
void LinkList::LinkBetween(ListElementBase *element, ListElementBase *previous,
                           ListElementBase *next) {
  element->list_ = this;
  element->previous_ = previous;
  element->next_ = next;
  if (previous) {
    previous->next_ = element;
  } else {
    head_ = element;
  }
  if (next) {
    next->previous_ = element;
  } else {
    tail_ = element;
  }
}

void LinkList::Append(ListElementBase *element) {
  if (!element) {
    poco_error(GetFrameworkLogger(), "LinkList::Append: null element ignored");
    return;
  }
  Poco::Mutex::ScopedLock lock(lock_);
  Detach(element);
  // tail_ is read after Detach: appending B to the list A, B first makes A the tail, then links B
  // behind it.
  LinkBetween(element, tail_, nullptr);
}

void LinkList::Prepend(ListElementBase *element) {
  if (!element) {
    poco_error(GetFrameworkLogger(), "LinkList::Prepend: null element ignored");
    return;
  }
  Poco::Mutex::ScopedLock lock(lock_);
  Detach(element);
  LinkBetween(element, nullptr, head_);
}

void LinkList::InsertAfter(ListElementBase *element, ListElementBase *existing) {
  if (!element || element == existing) {
    poco_error(GetFrameworkLogger(), "LinkList::InsertAfter: bad element ignored");
    return;
  }
  Poco::Mutex::ScopedLock lock(lock_);
  if (existing && existing->list_ != this) {
    poco_error(GetFrameworkLogger(), "LinkList::InsertAfter: position is not in this list");
    return;
  }
  Detach(element);
  if (existing) {
    // existing->next_ must be read after Detach. With A, B, C, moving B after A would otherwise
    // link B to itself; now A's next is C.
    LinkBetween(element, existing, existing->next_);
  } else {
    LinkBetween(element, nullptr, head_);
  }
}

void LinkList::InsertBefore(ListElementBase *element, ListElementBase *existing) {
  if (!element || element == existing) {
    poco_error(GetFrameworkLogger(), "LinkList::InsertBefore: bad element ignored");
    return;
  }
  Poco::Mutex::ScopedLock lock(lock_);
  if (existing && existing->list_ != this) {
    poco_error(GetFrameworkLogger(), "LinkList::InsertBefore: position is not in this list");
    return;
  }
  Detach(element);
  if (existing) {
    LinkBetween(element, existing->previous_, existing);
  } else {
    LinkBetween(element, tail_, nullptr);
  }
}

void LinkList::Remove(ListElementBase *element) {
  if (!element) {
    return;
  }
  Poco::Mutex::ScopedLock lock(lock_);
  if (element->list_ == this) {
    Detach(element);
  }
}

std::uint32_t LinkList::Count() const {
  Poco::Mutex::ScopedLock lock(lock_);
  std::uint32_t count = 0;
  for (const ListElementBase *e = head_; e; e = e->next_) {
    ++count;
  }
  return count;
}

ListElementBase *LinkList::GetAt(std::uint32_t index) const {
  Poco::Mutex::ScopedLock lock(lock_);
  ListElementBase *e = head_;
  // With A and B, index 1 gives B, index 2 steps past B to null, and a larger index stops there
  // too.
  for (; e && index > 0; --index) {
    e = e->next_;
  }
  return e;
}

ListElementBase *LinkList::GetHead() const {
  Poco::Mutex::ScopedLock lock(lock_);
  return head_;
}

ListElementBase *LinkList::GetTail() const {
  Poco::Mutex::ScopedLock lock(lock_);
  return tail_;
}

void LinkList::DeleteAll() {
  Poco::Mutex::ScopedLock lock(lock_);
  while (ListElementBase *e = head_) {
    delete e; // the base destructor takes it out of this list
  }
}

void LinkList::Clear() {
  Poco::Mutex::ScopedLock lock(lock_);
  ListElementBase *e = head_;
  while (e) {
    // Saved before the links are cleared, or the walk would end at the first element.
    ListElementBase *next = e->next_;
    e->previous_ = nullptr;
    e->next_ = nullptr;
    e->list_ = nullptr;
    e = next;
  }
  head_ = nullptr;
  tail_ = nullptr;
}

} // namespace v
