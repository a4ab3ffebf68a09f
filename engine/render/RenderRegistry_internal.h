#pragma once
// Inside the renderer; callers keep out. Lists of the renderer components that are enabled on
// active objects, kept by the components themselves (OnEnable / OnDisable / destructor), in order
// of enabling.

#include <algorithm>
#include <vector>

namespace engine::detail {

template <class T> std::vector<T*>& Registered() {
    static std::vector<T*> list;
    return list;
}

template <class T> void List(T* item, bool& listed) {
    if (!listed) {
        Registered<T>().push_back(item);
        listed = true;
    }
}

template <class T> void Unlist(T* item, bool& listed) {
    if (listed) {
        auto& list = Registered<T>();
        list.erase(std::find(list.begin(), list.end(), item));
        listed = false;
    }
}

// The set of static mesh renderers or their meshes or materials changed: batches are rebuilt.
void StaticBatchesChanged();

} // namespace engine::detail
