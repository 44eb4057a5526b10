import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { measureElement, observeElementRect, useVirtualizer } from "@tanstack/react-virtual";
import type { VitalSign } from "../../types";
import { VitalRow } from "./VitalRow";

/** A row's height before it has been drawn: date line, one line of values, padding and border. */
const ESTIMATED_ROW_HEIGHT = 74;

/** The window's usual inner height, assumed for the frame until it has been laid out. */
const FALLBACK_FRAME = { width: 0, height: 680 };

/** Rows drawn beyond each end of the visible part, so quick scrolling shows no gaps. */
const OVERSCAN = 8;

/**
 * The measurement list, drawn lazily: only the rows in or near the visible
 * part of `scrollElement` exist in the document, so ten years of daily
 * measurements draw as fast as a screenful. Rows keep their natural
 * (varying) height and stand 8 px apart, as in every other list.
 */
export function VitalList(props: {
  vitals: readonly VitalSign[];
  scrollElement: RefObject<HTMLDivElement | null>;
  onEdit: (vital: VitalSign) => void;
  onDelete: (vital: VitalSign) => void;
}) {
  const { vitals } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const [scrollMargin, setScrollMargin] = useState(0);

  // Where the list starts inside the scrolled frame (below the header row).
  useLayoutEffect(() => {
    const list = listRef.current;
    const scroller = props.scrollElement.current;
    if (!list || !scroller) return;
    const offset = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    setScrollMargin(offset);
  }, [props.scrollElement]);

  const virtualizer = useVirtualizer({
    count: vitals.length,
    getScrollElement: () => props.scrollElement.current,
    getItemKey: (index) => vitals[index].id,
    estimateSize: () => ESTIMATED_ROW_HEIGHT,
    // A row that measures 0 is not laid out (yet); keep its estimate rather than collapse it.
    measureElement: (element, entry, instance) => measureElement(element, entry, instance) || ESTIMATED_ROW_HEIGHT,
    gap: 8,
    overscan: OVERSCAN,
    scrollMargin,
    // A frame that measures 0 high is not laid out yet; draw a window's worth of rows meanwhile.
    initialRect: FALLBACK_FRAME,
    observeElementRect: (instance, notify) =>
      observeElementRect(instance, (rect) => notify(rect.height > 0 ? rect : FALLBACK_FRAME)),
  });

  return (
    <div ref={listRef} role="list" style={{ position: "relative", height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((item) => (
        <div
          key={item.key}
          data-index={item.index}
          ref={virtualizer.measureElement}
          style={{
            position: "absolute",
            top: 0,
            left: 0,
            width: "100%",
            transform: `translateY(${item.start - scrollMargin}px)`,
          }}
        >
          <VitalRow vital={vitals[item.index]} onEdit={props.onEdit} onDelete={props.onDelete} />
        </div>
      ))}
    </div>
  );
}
